// The help window: fixed instructions for use, shown from the main window's Help menu.
#pragma once
#include "platform/vcl/vcl.h"

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* AOwner);

    vcl::TMemo* Memo1;
    vcl::TButton* Button1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    void Button1Click(vcl::TObject* Sender);
    void Form2Create(vcl::TObject* Sender);

private:
    void CreateDesign();
};

extern TForm2* Form2;

// The 37 texts of the help, in the order of the memo's lines, each ending in CR LF.
extern const char* const kHelpTexts[37];
