// The program's message boxes: "VELDT Error" and the CPLD warning.
#pragma once

#include <string>

class QWidget;

namespace veldt {

// A stopping error: title "VELDT Error", an OK button; returns when closed.
void ShowErrorBox(QWidget* owner, const std::string& text);

// "Veldt CPLD Warning" with a warning icon and Yes/No; true only for Yes.
bool AskCpldWarningBox(QWidget* owner, const std::string& usercode);

}  // namespace veldt
