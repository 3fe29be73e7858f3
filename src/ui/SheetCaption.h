#pragma once

class QLabel;

namespace quenmar {

// Lays out the explanatory text at the top of a sheet: the full width,
// leading, 16 points in from the sides and 12 from the top.
QLabel* sheetCaption(QLabel* caption);

}  // namespace quenmar
