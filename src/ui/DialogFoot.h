#pragma once

#include "ui/DialogFootData.h"

#include <QWidget>

namespace quenmar {

// Declares the footer of the dialog it is placed in. It draws nothing and
// takes no room; the nearest overlay shows the footer below its scrolling
// part. When several are declared, the last one in view order wins.
class DialogFoot : public QWidget {
    Q_OBJECT
public:
    explicit DialogFoot(DialogFootData data, QWidget* parent = nullptr);
    ~DialogFoot() override;

    const DialogFootData& data() const { return m_data; }
    void setData(DialogFootData data);

protected:
    bool event(QEvent* event) override;

private:
    void tellOverlay();

    DialogFootData m_data;
};

}  // namespace quenmar
