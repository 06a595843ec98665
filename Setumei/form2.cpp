/*
 * Builds the help window and fills its read-only memo with a fixed table of texts. The constructor
 * first runs CreateDesign, which makes the controls and binds the handlers, and then DoCreate,
 * whose creation event leads to Form2Create and the filling of the memo. The button hides the form
 * without destroying it, so the text is written once and is still there at the next Show.
 */
#include "Setumei/form2.h"

#include "platform/vcl/design.h"

using namespace vcl;

TForm2* Form2 = nullptr;

// The size stands here, in the header and as the loop bound in Form2Create, and the three must
// agree. A size larger than the number of texts would leave null pointers at the end.
const char* const kHelpTexts[37] = {
    "　　　　　　　　◎◎　使用方法　◎◎\r\n",
    "\r\n",
    "　(1)アイコンを含むファイルを開く。\r\n",
    "　　つぎの２方法でファイルの選択が可能。\r\n",
    "　　・ファイル(F)－開く(O)から選択する。（複数可）\r\n",
    "　　・マイコンピューターやエクスプローラーなどからファイル（複数可）を\r\n",
    "       ドラッグ＆ドロップする。\r\n",
    "　　　複数ファイルが選択された場合、選択数と表示中ファイル番号がされ、\r\n",
    "　　　上下ボタンで選択ファイルの移動が可能。\r\n",
    "\r\n",
    "　(2)抽出したアイコンの保存方法として、次のいずれかをを選択する。\r\n",
    "　　・全アイコンを一括でファイル保存する。\r\n",
    "　　・１アイコンづつ選択して保存する。\r\n",
    "\r\n",
    "　　【注】(1)と(2)は逆でも可。\r\n",
    "\r\n",
    "　(3)一括保存の場合\r\n",
    "　　・ファイル名に付ける連番部分を設定する。\r\n",
    "　　　初期番号と桁数とをスクロールバーで指定する。\r\n",
    "　　・「保存実行」をクリックして保存ホルダーと保存ファイルの頭部固定部を\r\n",
    "　　　指定し、「保存」をクリックする。\r\n",
    "　　　この時、ファイル名に入力した名前がそのまま固定部に付く。　\r\n",
    "　　　※拡張子(.ICO)は付けないこと。\r\n",
    "\r\n",
    "　(4)名前を付けて１つづつ保存する場合\r\n",
    "　　・保存したい表示中アイコンをマウスクリックする。\r\n",
    "　　・「保存実行」をクリックして保存ホルダーと保存ファイル名を指定し、\r\n",
    "　　　「保存」をクリックする。\r\n",
    "　　　※拡張子（.ICO)は付けなくても可。\r\n",
    "\r\n",
    "　(5)その他\r\n",
    "　　・一度に表示されるアイコン数は５０ヶまで。\r\n",
    "　　　矢印ボタンが表示された場合は、これをクリックして前後を確認する。\r\n",
    "　　・連番部は６桁まで、初期番号は０～９９９まで設定できる。\r\n",
    "　　・アイコン表示部の背景色を指定できる。\r\n",
    "\r\n",
    "　　　　　　　　　　　　　　　　　　　　　　　　　　　     以上\r\n",
};

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
    LoadDesign([this] { CreateDesign(); });
    // Must follow LoadDesign: OnCreate is bound and Memo1 made in CreateDesign, and Form2Create
    // needs both.
    DoCreate();
}

void TForm2::CreateDesign() {
    SetName("Form2");
    SetBounds(468, 242, 527, 351);
    SetCaption("Morvane.exe　使用説明");
    SetBorderIcons({biSystemMenu});
    SetSizeable(true);
    SetColor(clBackground);
    // Memo1 is given no font of its own and shows this one; both labels set theirs.
    SetFont(Font(), "ＭＳ Ｐゴシック", 15, {}, clWindowText);

    Memo1 = Make<TMemo>(this, "Memo1", this);
    Memo1->SetBounds(8, 48, 505, 265);
    Memo1->SetReadOnly(true);
    Memo1->SetScrollBars(ssVertical);
    Memo1->SetWordWrap(true);
    Memo1->SetAccessibleName("使用説明");  // our own addition, for screen readers

    Button1 = Make<TButton>(this, "Button1", this);
    Button1->SetBounds(352, 16, 81, 25);
    Button1->SetCaption("戻　る");

    Label1 = Make<TLabel>(this, "Label1", this);
    Label1->SetBounds(32, 16, 129, 23);
    Label1->SetCaption("Morvane.exe");
    SetFont(Label1->Font(), "ＭＳ Ｐ明朝", 23, {fsBold}, clYellow);

    Label2 = Make<TLabel>(this, "Label2", this);
    Label2->SetBounds(184, 24, 112, 15);
    Label2->SetCaption("Ver 2.0   2001.11");
    SetFont(Label2->Font(), "ＭＳ Ｐゴシック", 15, {}, clWhite);

    OnCreate = Bind(this, &TForm2::Form2Create);
    Button1->OnClick = Bind(this, &TForm2::Button1Click);
}

void TForm2::Form2Create(TObject* Sender) {
    for (int k = 0; k < 37; ++k) Memo1->Lines()->Put(k, kHelpTexts[k]);
}

void TForm2::Button1Click(TObject* Sender) { Hide(); }
