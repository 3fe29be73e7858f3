// The terminal commands of the dispatcher: send, with its Return after a
// pause, and capture.
#include "control/ControlDispatcher.h"

#include "control/CaptureQueue.h"
#include "core/BracketedPaste.h"
#include "core/SendKeys.h"
#include "sessions/AttachManager.h"

#include <algorithm>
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
        // find() gives npos when no blank follows; capped to the size, the last name ends with the
        // string and start then passes it, where npos + 1 would wrap to 0. "Up  Enter" (9
        // characters) gives 0–2, the empty 3–3, which is skipped, and 4–9; start becomes 10 and
        // the loop ends.
        const std::size_t end = std::min(names.find(' ', start), names.size());
        if (end > start)
            if (const auto found = sendKeyBytes(std::string_view(names).substr(start, end - start)))
                bytes += *found;
        start = end + 1;
    }
    return bytes;
}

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
    // Key names go out as raw bytes, with no paste marks and no delayed Return, and are answered
    // at once.
    if (command.keys) {
        terminal->send(keyBytes(command.text));
        return QString();
    }
    // A typed text cannot end a paste early.
    std::string text = withoutPasteEnd(command.text);
    // The marks are added only while the terminal's program has bracketed paste on; others would
    // read them as input. This must follow the stripping above, which would otherwise remove our
    // own end mark.
    if (terminal->snapshot().bracketedPaste)
        text = std::string(pasteStart) + text + std::string(pasteEnd);
    terminal->send(text);
    if (command.enter) {
        // Taking the reply leaves turn.reply null, the sign that the answer comes later, from
        // finishDueSends(). Text sent at 1000 ms is due at 1150 ms.
        m_waiting.push_back({session->id, m_clock.monotonic() + enterDelay, std::exchange(turn.reply, nullptr)});
        m_sendTimer.start();
    }
    return QString();
}

// Each entry's own due time decides, not the timer's tick. With entries due at 1150 and 1200 and
// the clock at 1160, the first is finished and the timer runs on.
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
    // Runs over a separate list, so a reply that leads to another send may add to m_waiting. The
    // Return goes out before the reply; the reply is ok even if the terminal has closed meanwhile.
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
    QuenmarTerminalView* terminal = m_attach->terminal(session->id);
    // Holds its own copies of the guarded pointer and the key, because the queue may call it after
    // this method has returned. If the manager is gone by then, the text is empty.
    const auto stored = [attach = m_attach, key = session->id] {
        return attach ? attach->snapshots().value(key).join(u'\n') : QString();
    };
    if (terminal && command.all) {
        // The queue takes over the reply, so the empty string returned below is not the answer.
        m_captures.add(*terminal, std::exchange(turn.reply, nullptr), stored);
        return QString();
    }
    const QString text = terminal ? AttachManager::terminalLines(*terminal, true).join(u'\n') : stored();
    return QString::fromStdString(CaptureQueue::withinReplyLimit(text));
}

}  // namespace quenmar
