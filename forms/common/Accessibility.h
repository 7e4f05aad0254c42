// What assistive technology reads from the forms: every control made by the
// control makers carries its object name as its accessible description, and
// every text box and combo box carries the text of the label in front of it
// (or, failing that, just above it) as its accessible name.
#pragma once

class QWidget;

namespace quillmere::forms {

// Names each text box, combo box and multi-line box below `root` that has no
// accessible name yet after the label that reads as its caption. Run once
// the form's controls are all made (the forms' loading does it).
void nameFieldsByLabels(QWidget* root);

}  // namespace quillmere::forms
