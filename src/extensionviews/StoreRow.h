#pragma once

#include "extensionviews/RemoteExtension.h"

#include <QWidget>

class QLabel;

namespace quenmar {

class ExtensionsModel;
class InstrumentKeyStyle;
class LinkText;
class SmallSpinner;

// One catalogue hit: owner/repository as a link, its stars and description,
// and "Installieren" or "Aktualisieren", or a spinner while it installs.
class StoreRow : public QWidget {
    Q_OBJECT
public:
    StoreRow(ExtensionsModel& model, const RemoteExtension& remote, QWidget* parent = nullptr);

    const RemoteExtension& remote() const { return m_remote; }
    void sync();

    InstrumentKeyStyle* button() const { return m_button; }
    SmallSpinner* spinner() const { return m_spinner; }

private:
    ExtensionsModel& m_model;
    RemoteExtension m_remote;
    InstrumentKeyStyle* m_button;
    SmallSpinner* m_spinner;
};

}  // namespace quenmar
