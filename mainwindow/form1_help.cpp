// The Help menu: the help window and the About message.
#include "Setumei/form2.h"
#include "mainwindow/form1.h"

using namespace vcl;

const char* const kAboutContact = "   morvane@example.org";

void TForm1::H1Click(TObject* Sender) { Form2->Show(); }

void TForm1::About1Click(TObject* Sender) {
    ShowMessage(std::string("     Morvane.exe\r\r\n   2000.11 Ver 2.0\r\r\n") + kAboutContact);
}
