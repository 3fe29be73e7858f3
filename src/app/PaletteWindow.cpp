/*
 * Keeps the palette's host, text and open state, and runs onClose only when an open palette is
 * dismissed with `restore` set.
 */
#include "app/PaletteWindow.h"

namespace quenmar {

void PaletteWindow::present(QWidget* host, const QString& text)
{
    m_host = host;
    m_text = text;
    m_visible = true;
}

void PaletteWindow::dismiss(bool restore)
{
    if (!m_visible)
        return;
    m_visible = false;
    if (restore && onClose)
        onClose();
}

void PaletteWindow::showCommands()
{
    m_text = QStringLiteral(">");
}

}  // namespace quenmar
