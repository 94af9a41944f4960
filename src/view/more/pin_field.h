#pragma once

// The PIN field of the enrolment dialogs: hint "পিন কোড", dots for the characters,
// at most 16 of them, the number keyboard requested (nothing is filtered).
class QWidget;
class TextController;

// The field takes `controller` over (it is deleted with the field).
QWidget *makePinField(TextController *controller);
