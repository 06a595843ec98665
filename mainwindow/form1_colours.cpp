// The background colour menu: each item colours the board and carries the only check mark.
#include "mainwindow/form1.h"

using namespace vcl;

void TForm1::UncheckColors() {
    W1->SetChecked(false);
    B1->SetChecked(false);
    B2->SetChecked(false);
    G1->SetChecked(false);
    G2->SetChecked(false);
    M1->SetChecked(false);
    N1->SetChecked(false);
    O1->SetChecked(false);
    P1->SetChecked(false);
    R1->SetChecked(false);
    N2->SetChecked(false);
    Y1->SetChecked(false);
    L1->SetChecked(false);
    P2->SetChecked(false);
    A1->SetChecked(false);
}

void TForm1::W1Click(TObject* Sender) {
    Panel1->SetColor(clWhite);
    UncheckColors();
    W1->SetChecked(true);
}

void TForm1::B1Click(TObject* Sender) {
    Panel1->SetColor(clBlack);
    UncheckColors();
    B1->SetChecked(true);
}

void TForm1::B2Click(TObject* Sender) {
    Panel1->SetColor(clBlue);
    UncheckColors();
    B2->SetChecked(true);
}

void TForm1::G1Click(TObject* Sender) {
    Panel1->SetColor(clGray);
    UncheckColors();
    G1->SetChecked(true);
}

void TForm1::G2Click(TObject* Sender) {
    Panel1->SetColor(clGreen);
    UncheckColors();
    G2->SetChecked(true);
}

void TForm1::M1Click(TObject* Sender) {
    Panel1->SetColor(clMaroon);
    UncheckColors();
    M1->SetChecked(true);
}

void TForm1::N1Click(TObject* Sender) {
    Panel1->SetColor(clNavy);
    UncheckColors();
    N1->SetChecked(true);
}

void TForm1::O1Click(TObject* Sender) {
    Panel1->SetColor(clOlive);
    UncheckColors();
    O1->SetChecked(true);
}

void TForm1::P1Click(TObject* Sender) {
    Panel1->SetColor(clPurple);
    UncheckColors();
    P1->SetChecked(true);
}

void TForm1::R1Click(TObject* Sender) {
    Panel1->SetColor(clRed);
    UncheckColors();
    R1->SetChecked(true);
}

void TForm1::N2Click(TObject* Sender) {
    Panel1->SetColor(clTeal);
    UncheckColors();
    N2->SetChecked(true);
}

void TForm1::Y1Click(TObject* Sender) {
    Panel1->SetColor(clYellow);
    UncheckColors();
    Y1->SetChecked(true);
}

void TForm1::L1Click(TObject* Sender) {
    Panel1->SetColor(clLime);
    UncheckColors();
    L1->SetChecked(true);
}

void TForm1::P2Click(TObject* Sender) {
    Panel1->SetColor(clFuchsia);
    UncheckColors();
    P2->SetChecked(true);
}

void TForm1::A1Click(TObject* Sender) {
    Panel1->SetColor(clAqua);
    UncheckColors();
    A1->SetChecked(true);
}
