// The terminal commands of the dispatcher: send, with its Return after a
// pause, and capture.
#include "control/ControlDispatcher.h"

#include "core/BracketedPaste.h"
#include "core/ControlLine.h"
#include "core/SendKeys.h"
#include "sessions/AttachManager.h"

#include <QThreadPool>

#include <string>
#include <string_view>

namespace quenmar {

namespace {

// The bytes of blank-separated key names, unknown names skipped.
std::string keyBytes(const std::string& names)
{
    std::string bytes;
    std::size_t start = 0;
    while (start < names.size()) {
        const std::size_t end = std::min(names.find(' ', start), names.size());
        if (end > start)
            if (const auto found = sendKeyBytes(std::string_view(names).substr(start, end - start)))
                bytes += *found;
        start = end + 1;
    }
    return bytes;
}

// Bytes of `c` in a JSON string.
std::size_t encodedSize(unsigned char c)
{
    if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f')
        return 2;
    return c < 0x20 ? 6 : 1;
}

// The newest whole lines of a capture whose reply fits what the client takes,
// below a notice, when all of them would not.
std::string withinReplyLimit(const QString& capture)
{
    constexpr std::size_t room = controlReplyLimit - 4096;
    std::string text = capture.toStdString();
    std::size_t cost = 0;
    std::size_t from = text.size();
    while (from > 0 && cost + encodedSize(static_cast<unsigned char>(text[from - 1])) <= room)
        cost += encodedSize(static_cast<unsigned char>(text[--from]));
    if (from == 0)
        return text;
    const std::size_t lineStart = text.find('\n', from);
    from = lineStart == std::string::npos ? from : lineStart + 1;
    // Never in the middle of a character.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return "(Anfang abgeschnitten: Ausgabe höchstens " + std::to_string(controlReplyLimit >> 20) + " MiB)\n" +
           text.substr(from);
}

// Above this many characters a capture is cut and converted on a pool
// thread: a whole scrollback costs the main thread only its copy.
constexpr qsizetype largeCapture = 64 * 1024;

}  // namespace

ControlResult<QString> ControlDispatcher::send(const ControlCommand::Send& command, Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    QuenmarTerminalView* terminal = m_attach->terminal(session->id);
    if (!terminal)
        return controlFailure(("„" + session->title() + "“ läuft nicht, erst quenmar resume -t " + session->id.left(8))
                                  .toStdString());
    if (command.keys) {
        terminal->send(keyBytes(command.text));
        return QString();
    }
    // A typed text cannot end a paste early.
    std::string text = withoutPasteEnd(command.text);
    if (terminal->snapshot().bracketedPaste)
        text = std::string(pasteStart) + text + std::string(pasteEnd);
    terminal->send(text);
    if (command.enter) {
        m_waiting.push_back({session->id, m_clock.monotonic() + enterDelay, std::exchange(turn.reply, nullptr)});
        m_sendTimer.start();
    }
    return QString();
}

void ControlDispatcher::finishDueSends()
{
    const auto now = m_clock.monotonic();
    std::vector<WaitingSend> due;
    std::erase_if(m_waiting, [&](WaitingSend& waiting) {
        if (waiting.due > now)
            return false;
        due.push_back(std::move(waiting));
        return true;
    });
    if (m_waiting.empty())
        m_sendTimer.stop();
    for (WaitingSend& waiting : due) {
        sendEnter(waiting.key);
        waiting.reply(ControlResponse::ok(""));
    }
}

// The terminal is looked up again: it may have closed during the pause.
void ControlDispatcher::sendEnter(const QString& key) const
{
    if (!m_attach)
        return;
    if (QuenmarTerminalView* terminal = m_attach->terminal(key); terminal && terminal->isProcessRunning())
        terminal->send("\r");
}

ControlResult<QString> ControlDispatcher::capture(const ControlCommand::Capture& command, Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    QString text;
    if (const QuenmarTerminalView* terminal = m_attach->terminal(session->id))
        text = command.all ? terminal->bufferText() : AttachManager::terminalLines(*terminal, true).join(u'\n');
    else
        text = m_attach->snapshots().value(session->id).join(u'\n');
    if (text.size() <= largeCapture)
        return QString::fromStdString(withinReplyLimit(text));
    QThreadPool::globalInstance()->start([text = std::move(text), reply = std::exchange(turn.reply, nullptr)] {
        reply(ControlResponse::ok(withinReplyLimit(text)));
    });
    return QString();
}

}  // namespace quenmar
