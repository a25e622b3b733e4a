// The frame's Play menu and play buttons: captions, tooltips and Tags in toolbar order, the
// enabling that follows the active document, and each control reaching its document's
// command with its mode. A test device plays; its buffers finish only when told.
#include "SoundDocument.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PlayCommands : public testing::Test {
protected:
    void SetUp() override {
        Form.MakeDevice = [] { return std::make_unique<TTestWaveOut>(); };
        Form.show();
    }
    // A document of 10 s of sound with a track selection from 2 s to 5 s.
    TEditForm* NewDocumentWithSound() { return ::NewDocumentWithSound(Form, Dir); }

    testwav::TempDir Dir;
    TForm1 Form;
};

TEST_F(PlayCommands, PlayMenuAndButtonsInOrderWithCaptionsTooltipsAndTags) {
    EXPECT_EQ(Form.E1->title(), QStringLiteral("再生(&P)"));
    EXPECT_EQ(Form.E1->actions(), QList<QAction*>({Form.P1, Form.S1, Form.S2}));
    EXPECT_EQ(Form.P1->text(), QStringLiteral("再生(&P)"));
    EXPECT_EQ(Form.S1->text(), QStringLiteral("選択範囲再生(&S)"));
    EXPECT_EQ(Form.S2->text(), QStringLiteral("停止(&S)"));

    const struct {
        QToolButton* Button;
        const char* Hint;
        int Tag; // -1: none
    } buttons[] = {
        {Form.ToolButton15, "再生", 0},
        {Form.ToolButton17, "停止", -1},
        {Form.ToolButton16, "選択範囲再生", 0},
        {Form.ToolButton22, "", 1},
        {Form.ToolButton28, "", 2},
        {Form.ToolButton23, "イントロ　選択範囲まで再生", 1},
        {Form.ToolButton24, "イントロ　選択開始位置から再生", 3},
        {Form.ToolButton25, "イントロ　選択終了位置まで再生", 4},
        {Form.ToolButton26, "イントロ　選択範囲から再生", 2},
    };
    QList<QToolButton*> order;
    for (QAction* place : Form.ToolBar1->actions())
        if (auto* button = qobject_cast<QToolButton*>(Form.ToolBar1->widgetForAction(place)))
            if (button->property("Tag").isValid() || button == Form.ToolButton17)
                order.push_back(button);
    ASSERT_EQ(order.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(buttons[i].Hint);
        EXPECT_EQ(order[i], buttons[i].Button);
        EXPECT_EQ(buttons[i].Button->toolTip(), QString::fromUtf8(buttons[i].Hint));
        if (buttons[i].Tag >= 0) {
            EXPECT_EQ(buttons[i].Button->property("Tag").toInt(), buttons[i].Tag);
        }
        EXPECT_FALSE(buttons[i].Button->icon().isNull());
        EXPECT_FALSE(buttons[i].Button->isEnabled()); // no document yet
    }
    for (QAction* item : {Form.P1, Form.S1, Form.S2})
        EXPECT_FALSE(item->isEnabled());
    // Without a document the commands do nothing.
    Form.P1->trigger();
    Form.S2->trigger();
    Form.ToolButton26->click();
}

TEST_F(PlayCommands, EachControlRunsItsCommandAndTheEnablingFollowsPlaying) {
    TEditForm* document = NewDocumentWithSound();
    const auto open = [document] { return document->LowLVPCM1->lhWaveOut() != 0; };
    const auto expectEnabled = [this](bool Playing) {
        EXPECT_EQ(Form.P1->isEnabled(), !Playing);
        EXPECT_EQ(Form.ToolButton15->isEnabled(), !Playing);
        EXPECT_EQ(Form.S2->isEnabled(), Playing);
        EXPECT_EQ(Form.ToolButton17->isEnabled(), Playing);
        for (QToolButton* button :
             {Form.ToolButton22, Form.ToolButton28, Form.ToolButton16, Form.ToolButton23,
              Form.ToolButton24, Form.ToolButton25, Form.ToolButton26})
            EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(Form.S1->isEnabled());
    };
    expectEnabled(false);

    Form.ToolButton15->click();
    EXPECT_TRUE(open());
    EXPECT_EQ(document->PlayStart, 0);
    expectEnabled(true);
    Form.ToolButton17->click(); // pause
    EXPECT_TRUE(open());
    expectEnabled(false);
    Form.P1->trigger(); // resume
    expectEnabled(true);
    Form.S2->trigger();
    expectEnabled(false);

    Form.ToolButton28->click(); // stop, cursor to the end
    EXPECT_FALSE(open());
    EXPECT_EQ(document->Position.Get(), document->DocLength);
    Form.ToolButton22->click(); // to the start
    EXPECT_EQ(document->Position.Get(), 0);

    // The selection buttons pass their Tags: 2 s to 5 s with an intro of 3 s.
    const struct {
        QToolButton* Button;
        Extended Start, End;
    } spans[] = {{Form.ToolButton16, 2, 5},
                 {Form.ToolButton23, 0, 2},
                 {Form.ToolButton24, 2, 5},
                 {Form.ToolButton25, 2, 5},
                 {Form.ToolButton26, 5, 8}};
    document->IntroLength = 3;
    for (const auto& span : spans) {
        SCOPED_TRACE(span.Button->toolTip().toStdString());
        span.Button->click();
        EXPECT_TRUE(open());
        EXPECT_FALSE(document->MixAllTracks);
        EXPECT_EQ(document->PlayStart, QuantizeSec(span.Start));
        EXPECT_EQ(document->PlayEnd, QuantizeSec(span.End));
        expectEnabled(true);
    }
    Form.S1->trigger();
    EXPECT_EQ(document->PlayEnd, QuantizeSec(5));
    document->StopPlayback();
    expectEnabled(false);
}

} // namespace
