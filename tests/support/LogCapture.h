/*
 * Diverts Qt's log messages into a list by installing a message handler for the object's lifetime.
 * The handler is a plain function, so it finds the object through a static pointer; keep only one
 * capture alive at a time.
 */
#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

namespace quenmar::test {

// Records the messages Qt logs while the object lives.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };

    // The pointer is set first, so a message arriving right after the installation is recorded.
    LogCapture() { s_active = this; m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); s_active = nullptr; }

    const QList<Line>& lines() const { return m_lines; }
    // Counts lines, not occurrences: a message holding the text twice adds one.
    qsizetype count(const QString& text) const
    {
        qsizetype n = 0;
        for (const Line& line : m_lines)
            n += line.message.contains(text) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_active)
            s_active->m_lines.append({type, QString::fromUtf8(context.category), message});
    }

    inline static LogCapture* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};

}  // namespace quenmar::test
