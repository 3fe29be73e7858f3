#pragma once

#include <QRectF>
#include <QString>

namespace quenmar {

// One draggable divider of the current layout: it lies between part `index`
// and part `index` + 1 of the split stored under `key`.
struct SplitLine {
    QString key;
    int index = 0;
    int count = 2;
    bool vertical = false;  // parts side by side; the divider moves along x
    QRectF rect;            // hit area
    QRectF span;            // the whole rectangle the split divides

    // Exact comparison: QRectF's own operator is fuzzy.
    bool operator==(const SplitLine& other) const;
};

}  // namespace quenmar
