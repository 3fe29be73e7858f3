#pragma once

#include "terminal/TerminalView.h"

#include <functional>
#include <optional>

namespace quenmar {

// The terminal of one session: reports the end of its child, opens clicked
// paths relative to the session, and keeps plain keys and clicks for the
// terminal inside the application's tiles.
class QuenmarTerminalView : public TerminalView {
    Q_OBJECT
public:
    explicit QuenmarTerminalView(QWidget* parent = nullptr);
    QuenmarTerminalView(const QRect& frame, const QFont& font, const Options& options, QWidget* parent = nullptr);

    // Removes every "." and "," from the end of a clicked token.
    static QString trimLinkPunctuation(QString text);

    std::function<void(std::optional<int>)> onExit;
    // The folder relative paths resolve against when the child's own folder
    // cannot be read; nothing for remote tiles, whose text opens as links.
    std::optional<QString> linkBase;
    std::function<void(const QString& path, bool isFolder)> onOpenPath;

protected:
    bool event(QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void processEnded(std::optional<int> status) override;
    void linkActivated(const QString& text) override;
};

}  // namespace quenmar
