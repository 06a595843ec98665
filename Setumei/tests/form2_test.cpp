/*
 * Checks the help window against a headless widget set, which records what each control was told
 * to show. The fixture creates Form2 through Application as its only form and, after each test,
 * checks that no window or peer is left over. A separate test without the fixture puts another
 * form first, because hiding on close has to be seen on a form that is not the main one. Both ways
 * clear the global Form2 and the widget set, which would otherwise outlive what they point to.
 */
#include <gtest/gtest.h>

#include <string>

#include "Setumei/form2.h"
#include "platform/widgetset/headless.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

using namespace vcl;

namespace {

// The help text, as the window must show it: texts 0 to 36 joined in order.
const char* const kExpectedHelp =
    "　　　　　　　　◎◎　使用方法　◎◎\r\n"
    "\r\n"
    "　(1)アイコンを含むファイルを開く。\r\n"
    "　　つぎの２方法でファイルの選択が可能。\r\n"
    "　　・ファイル(F)－開く(O)から選択する。（複数可）\r\n"
    "　　・マイコンピューターやエクスプローラーなどからファイル（複数可）を\r\n"
    "       ドラッグ＆ドロップする。\r\n"
    "　　　複数ファイルが選択された場合、選択数と表示中ファイル番号がされ、\r\n"
    "　　　上下ボタンで選択ファイルの移動が可能。\r\n"
    "\r\n"
    "　(2)抽出したアイコンの保存方法として、次のいずれかをを選択する。\r\n"
    "　　・全アイコンを一括でファイル保存する。\r\n"
    "　　・１アイコンづつ選択して保存する。\r\n"
    "\r\n"
    "　　【注】(1)と(2)は逆でも可。\r\n"
    "\r\n"
    "　(3)一括保存の場合\r\n"
    "　　・ファイル名に付ける連番部分を設定する。\r\n"
    "　　　初期番号と桁数とをスクロールバーで指定する。\r\n"
    "　　・「保存実行」をクリックして保存ホルダーと保存ファイルの頭部固定部を\r\n"
    "　　　指定し、「保存」をクリックする。\r\n"
    "　　　この時、ファイル名に入力した名前がそのまま固定部に付く。　\r\n"
    "　　　※拡張子(.ICO)は付けないこと。\r\n"
    "\r\n"
    "　(4)名前を付けて１つづつ保存する場合\r\n"
    "　　・保存したい表示中アイコンをマウスクリックする。\r\n"
    "　　・「保存実行」をクリックして保存ホルダーと保存ファイル名を指定し、\r\n"
    "　　　「保存」をクリックする。\r\n"
    "　　　※拡張子（.ICO)は付けなくても可。\r\n"
    "\r\n"
    "　(5)その他\r\n"
    "　　・一度に表示されるアイコン数は５０ヶまで。\r\n"
    "　　　矢印ボタンが表示された場合は、これをクリックして前後を確認する。\r\n"
    "　　・連番部は６桁まで、初期番号は０～９９９まで設定できる。\r\n"
    "　　・アイコン表示部の背景色を指定できる。\r\n"
    "\r\n"
    "　　　　　　　　　　　　　　　　　　　　　　　　　　　     以上\r\n";

// Each test gets a new widget set and a newly created Form2, so a test may clear the memo or show
// the window without touching the next one.
class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ws::SetWidgetSet(&set);
        // Taken before any form exists; TearDown expects exactly this number again.
        windows = win::LiveWindowCount();
        Application->Initialize();
        Application->SetTitle("Morvane File");
        Application->CreateForm(Form2);
    }
    void TearDown() override {
        // Destroys the form and its controls, so it has to come before the leak checks below.
        // Form2 is a plain global pointer and would dangle if it were not reset.
        Application->DestroyComponents();
        Form2 = nullptr;
        EXPECT_EQ(win::LiveWindowCount(), windows);
        EXPECT_EQ(set.LivePeerCount(), 0u);
        EXPECT_EQ(set.BadPeerCalls(), 0);
        // The set is a member of the fixture and dies with it, so the global must let go of it
        // first.
        ws::SetWidgetSet(nullptr);
    }
    ws::HeadlessWidgetSet set;
    size_t windows = 0;
};

}  // namespace

// Compares the memo with a second, joined copy of the text and then line by line with the table,
// so a change in only one of the two copies fails.
TEST_F(HelpWindow, CreationFillsTheThirtySevenTextsByteForByte) {
    EXPECT_EQ(Form2->Memo1->Text(), kExpectedHelp);
    TStrings* lines = Form2->Memo1->Lines();
    ASSERT_EQ(lines->Count(), 37) << "the empty last line is not counted";
    // The last text ends in CR LF too, which opens a 38th, empty line in the edit control; Lines
    // leaves it out of its count.
    EXPECT_EQ(Form2->Memo1->EditLineCount(), 38) << "37 lines and an empty one";
    EXPECT_EQ(lines->Get(6), "       ドラッグ＆ドロップする。");
    EXPECT_EQ(lines->Get(21), "　　　この時、ファイル名に入力した名前がそのまま固定部に付く。　");
    // Get returns a line without its CR LF, so the text that is only a line break reads back as
    // empty.
    EXPECT_EQ(lines->Get(1), "");
    // The texts of the table are the lines of the memo.
    for (int k = 0; k < 37; ++k) EXPECT_EQ(lines->Get(k) + "\r\n", kHelpTexts[k]) << k;
    // The position is counted in bytes, as size() is, not in characters: the Japanese texts take
    // several bytes for each character.
    EXPECT_EQ(Form2->Memo1->SelStart(), static_cast<int32_t>(std::string(kExpectedHelp).size()))
        << "the caret after the last text";
}

// Repeats the loop of Form2Create by hand and checks the whole text after each step, so a failure
// names the first text that went wrong.
TEST_F(HelpWindow, EachWriteLandsOnTheEmptyLastLineAndAppends) {
    TMemo* memo = Form2->Memo1;
    memo->Clear();
    std::string expected;
    for (int k = 0; k < 37; ++k) {
        memo->Lines()->Put(k, kHelpTexts[k]);
        expected += kHelpTexts[k];
        ASSERT_EQ(memo->Text(), expected) << "after text " << k;
    }
    // Writing a line that is not there changes nothing.
    memo->Lines()->Put(40, "x");
    EXPECT_EQ(memo->Text(), expected);
}

TEST_F(HelpWindow, DesignOfTheWindow) {
    EXPECT_FALSE(Form2->Visible());
    // The first form created becomes the main form.
    EXPECT_EQ(Application->MainForm(), Form2);  // the only form here
    Form2->Show();
    const ws::PeerState* form = set.FindPeer("Form2", "Form2");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::vector<int>({form->left, form->top, form->width, form->height}),
              std::vector<int>({468, 242, 527, 351}));
    EXPECT_EQ(form->text, "Morvane.exe　使用説明");
    EXPECT_TRUE(form->sizeable);
    EXPECT_FALSE(form->minimizeBox);
    EXPECT_FALSE(form->maximizeBox);
    EXPECT_EQ(form->font.name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(form->font.height, 15);

    const ws::PeerState* memo = set.FindPeer("Form2", "Memo1");
    EXPECT_EQ(std::vector<int>({memo->left, memo->top, memo->width, memo->height}), std::vector<int>({8, 48, 505, 265}));
    EXPECT_TRUE(memo->readOnly);
    EXPECT_TRUE(memo->wordWrap);
    EXPECT_TRUE(memo->verticalScrollBar);
    // CreateDesign sets no colour for the memo, so this is the control's own default, not the
    // window's background.
    EXPECT_EQ(memo->color, 0xFFFFFFu);
    EXPECT_EQ(memo->font.name, "ＭＳ Ｐゴシック");

    const ws::PeerState* button = set.FindPeer("Form2", "Button1");
    EXPECT_EQ(button->text, "戻　る");
    EXPECT_EQ(std::vector<int>({button->left, button->top, button->width, button->height}),
              std::vector<int>({352, 16, 81, 25}));
    const ws::PeerState* label1 = set.FindPeer("Form2", "Label1");
    EXPECT_EQ(label1->text, "Morvane.exe");
    EXPECT_EQ(label1->font.name, "ＭＳ Ｐ明朝");
    EXPECT_EQ(label1->font.height, 23);
    EXPECT_TRUE(label1->font.bold);
    // Colours are held with blue in the high byte and red in the low one: yellow, full red and
    // green, is 0x00FFFF.
    EXPECT_EQ(label1->font.color, 0x00FFFFu);
    EXPECT_EQ(label1->color, form->color) << "drawn on the window's colour";
    const ws::PeerState* label2 = set.FindPeer("Form2", "Label2");
    EXPECT_EQ(label2->text, "Ver 2.0   2001.11");
    EXPECT_EQ(label2->font.color, 0xFFFFFFu);
    EXPECT_FALSE(label2->font.bold);
    EXPECT_EQ(std::vector<int>({label2->left, label2->top}), std::vector<int>({184, 24}));
    // Memo first, then the button, in the order of the window's controls.
    EXPECT_EQ(Form2->Controls(0), Form2->Memo1);
    EXPECT_EQ(Form2->Controls(1), Form2->Button1);
}

// Hides the window once by its button and once by a close message, and expects the program to go
// on both times.
TEST(HelpWindowInProgram, BackButtonAndCloseBoxOnlyHide) {
    ws::HeadlessWidgetSet set;
    ws::SetWidgetSet(&set);
    Application->Initialize();
    // Without this form Form2 would be the main form, and closing a main form ends the
    // application.
    TForm* main = nullptr;
    Application->CreateForm(main);  // the main window comes first
    Application->CreateForm(Form2);
    std::string text = Form2->Memo1->Text();

    Form2->Show();
    // Sends the click notification to the button's own window, so the test passes through the
    // binding made in CreateDesign instead of calling Button1Click directly.
    win::SendMessageA(Form2->Button1->Handle(), win::CN_CLICKED, 0, 0);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(set.FindPeer("Form2", "Form2")->visible);
    Form2->Show();
    win::SendMessageA(Form2->Handle(), win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Application->Terminated()) << "closing the help window never ends the program";
    Form2->Show();
    // The form was hidden twice and not created again, so its text must be unchanged.
    EXPECT_EQ(Form2->Memo1->Text(), text);
    // Here the test does the fixture's clean-up itself, while the local widget set is still alive.
    Application->DestroyComponents();
    Form2 = nullptr;
    EXPECT_EQ(set.LivePeerCount(), 0u);
    ws::SetWidgetSet(nullptr);
}
