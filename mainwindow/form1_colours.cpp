// The background colour menu: each item colours the board and carries the only check mark.
#include "mainwindow/form1.h"

using namespace vcl;

// The fifteen click handlers below all end here. Item must be one that UncheckColors clears, or
// its mark would stay on when another colour is picked.
void TForm1::PickColour(TMenuItem* Item, TColor Colour) {
    Panel1->SetColor(Colour);
    // Clearing comes first: in the opposite order the new item would lose its own mark as well.
    UncheckColors();
    Item->SetChecked(true);
}

// Clears the items one by one, so no record of the marked one is needed. A new colour item needs a
// line here, besides its handler and its binding in CreateDesign.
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

void TForm1::W1Click(TObject* Sender) { PickColour(W1, clWhite); }
void TForm1::B1Click(TObject* Sender) { PickColour(B1, clBlack); }
void TForm1::B2Click(TObject* Sender) { PickColour(B2, clBlue); }
void TForm1::G1Click(TObject* Sender) { PickColour(G1, clGray); }
void TForm1::G2Click(TObject* Sender) { PickColour(G2, clGreen); }
void TForm1::M1Click(TObject* Sender) { PickColour(M1, clMaroon); }
void TForm1::N1Click(TObject* Sender) { PickColour(N1, clNavy); }
void TForm1::O1Click(TObject* Sender) { PickColour(O1, clOlive); }
void TForm1::P1Click(TObject* Sender) { PickColour(P1, clPurple); }
void TForm1::R1Click(TObject* Sender) { PickColour(R1, clRed); }
// Teal is also the window's own design colour, so the board then blends with its surroundings.
void TForm1::N2Click(TObject* Sender) { PickColour(N2, clTeal); }
void TForm1::Y1Click(TObject* Sender) { PickColour(Y1, clYellow); }
void TForm1::L1Click(TObject* Sender) { PickColour(L1, clLime); }
void TForm1::P2Click(TObject* Sender) { PickColour(P2, clFuchsia); }
void TForm1::A1Click(TObject* Sender) { PickColour(A1, clAqua); }
