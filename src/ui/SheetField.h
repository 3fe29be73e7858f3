#pragma once

class QLabel;
class QLineEdit;
class QWidget;

namespace quenmar {

class InstrumentWell;

// The look of the sheets' text fields: mono at `size` × the interface
// scale, the theme's text, a muted placeholder, no background of its own
// (the well draws it). Call again when the theme changes.
void styleSheetField(QLineEdit& field, double size);

// The caption names the field for assistive technology. (A label's buddy
// would name it only where both share a parent; the field sits in a well.)
void labelSheetField(QLineEdit& field, const QLabel& caption);

// `field` in the drawing kit's well, which shows the field's focus.
InstrumentWell* wellShowingFocus(QLineEdit* field, QWidget* parent);

}  // namespace quenmar
