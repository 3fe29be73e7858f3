#pragma once

#include "settings/SettingsPage.h"

#include <QList>
#include <QUrl>

class QAbstractButton;

namespace quenmar {

class PathField;

// "Anpassen": the picture behind the tree and the tiles, and how opaque
// both are drawn over it.
class CustomizeSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit CustomizeSettings(SettingsModel& model, QWidget* parent = nullptr);

    PathField* imageField() const { return m_image; }
    QAbstractButton* chooseButton() const { return m_choose; }
    QAbstractButton* clearButton() const { return m_clear; }
    // The first address that names a readable image becomes the picture;
    // false when none does.
    bool takeDrop(const QList<QUrl>& urls);
    // Where the chooser opens: the stored picture's folder, else the
    // pictures folder.
    static QString chooserFolder();

private:
    QWidget* imageControl();
    void store(const QString& path);
    void showImage();

    PathField* m_image = nullptr;
    QAbstractButton* m_choose = nullptr;
    QAbstractButton* m_clear = nullptr;
    bool m_typing = false;
};

}  // namespace quenmar
