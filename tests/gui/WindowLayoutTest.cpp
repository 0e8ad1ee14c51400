#include "AppFonts.h"
#include "NullSecretStore.h"
#include "TempFolder.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(const TempFolder&)> make;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class EverySecondaryWindow : public ::testing::TestWithParam<WindowCase> {};

// Room a push button's frame and margins take beside its caption.
constexpr int kButtonMargins = 8;

} // namespace

// With the Tahoma work-alike, every caption fits its control and every control lies inside the
// window's client area: nothing is cut off.
TEST_P(EverySecondaryWindow, NoCaptionIsClipped) {
    TempFolder folder;
    std::unique_ptr<QWidget> window = GetParam().make(folder);
    window->show();
    const QRect client = window->rect();

    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisibleTo(window.get()))
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->fontMetrics().height());
        EXPECT_TRUE(client.contains(label->geometry())) << "inside the window";
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + kButtonMargins,
                  button->width());
        EXPECT_TRUE(client.contains(button->geometry()));
    }
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_LE(box->sizeHint().width(), box->width());
        EXPECT_TRUE(client.contains(box->geometry()));
    }
    for (QComboBox* box : window->findChildren<QComboBox*>())
        EXPECT_TRUE(client.contains(box->geometry()));
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (edit->parent() == window.get()) {
            EXPECT_TRUE(client.contains(edit->geometry()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EverySecondaryWindow,
    ::testing::Values(
        WindowCase{"Credentials",
                   [](const TempFolder& folder) -> std::unique_ptr<QWidget> {
                       auto dialog = std::make_unique<TForm2>();
                       dialog->setCredentialsPath(folder.path("vemlo.ini"));
                       dialog->setSecretStore(std::make_unique<NullSecretStore>());
                       return dialog;
                   }},
        WindowCase{"About",
                   [](const TempFolder& folder) -> std::unique_ptr<QWidget> {
                       return std::make_unique<TForm3>(nullptr, folder.qpath("vemlo_logo.tif"));
                   }},
        WindowCase{"EditSnipe",
                   [](const TempFolder&) -> std::unique_ptr<QWidget> {
                       return std::make_unique<TForm4>();
                   }},
        WindowCase{"Preferences",
                   [](const TempFolder&) -> std::unique_ptr<QWidget> {
                       return std::make_unique<TForm5>();
                   }},
        WindowCase{"SubscriptionWithoutLogo",
                   [](const TempFolder& folder) -> std::unique_ptr<QWidget> {
                       return std::make_unique<TForm6>(nullptr, folder.qpath("vemlo_logo.tif"));
                   }},
        WindowCase{"SubscriptionWithLogo",
                   [](const TempFolder& folder) -> std::unique_ptr<QWidget> {
                       folder.write("vemlo_logo.tif", "not a picture, but there");
                       return std::make_unique<TForm6>(nullptr, folder.qpath("vemlo_logo.tif"));
                   }},
        WindowCase{"UploadTool",
                   [](const TempFolder&) -> std::unique_ptr<QWidget> {
                       auto tool = std::make_unique<TForm7>();
                       tool->Label1->setText("100000 of 100000");
                       tool->setStatusText("Canceling upload, please wait...");
                       return tool;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditSnipeWindow, HasTheDesignedLayout) {
    TForm4 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Edit your snipe");
    EXPECT_EQ(dialog.size(), QSize(408, 192));

    struct Caption {
        QLabel* label;
        QPoint place;
        const char* text;
    };
    for (const Caption& c : std::vector<Caption>{{dialog.Label1, {16, 24}, "Item ID:"},
                                                 {dialog.Label2, {16, 51}, "Maximum Bid:"},
                                                 {dialog.Label3, {16, 78}, "Group:"},
                                                 {dialog.Label4, {16, 107}, "Offset (Main):"},
                                                 {dialog.Label5, {16, 134}, "Offset (Mirror):"},
                                                 {dialog.Label7, {16, 161}, "Comment:"}}) {
        EXPECT_EQ(c.label->pos(), c.place) << c.text;
        EXPECT_EQ(c.label->text(), c.text);
    }
    struct Field {
        QWidget* widget;
        QRect geometry;
    };
    for (const Field& f : std::vector<Field>{{dialog.Edit1, {102, 21, 121, 21}},
                                             {dialog.Edit2, {102, 48, 121, 21}},
                                             {dialog.ComboBox1, {102, 75, 121, 21}},
                                             {dialog.ComboBox2, {102, 104, 121, 21}},
                                             {dialog.ComboBox3, {102, 131, 121, 21}},
                                             {dialog.Edit3, {102, 160, 298, 21}},
                                             {dialog.TimeToEndLabel, {240, 49, 160, 21}},
                                             {dialog.TimeToEdit, {240, 83, 160, 16}},
                                             {dialog.Button1, {281, 129, 75, 25}}}) {
        EXPECT_EQ(f.widget->geometry(), f.geometry) << f.widget->objectName().toStdString();
    }
    EXPECT_EQ(dialog.Label6->geometry().topLeft(), QPoint(240, 24));
    EXPECT_EQ(dialog.Label6->width(), 160);
    EXPECT_EQ(dialog.Label6->text(), "Time To End:");
    for (QLabel* centred : {dialog.Label6, dialog.TimeToEndLabel, dialog.TimeToEdit})
        EXPECT_TRUE(centred->alignment() & Qt::AlignHCenter);

    EXPECT_FALSE(dialog.Edit1->isEnabled());
    EXPECT_EQ(dialog.TimeToEndLabel->text(), "TimeToEndLabel");
    EXPECT_TRUE(dialog.TimeToEndLabel->font().bold());
    EXPECT_EQ(dialog.TimeToEndLabel->font().pixelSize(), 13);
    EXPECT_TRUE(dialog.TimeToEdit->font().bold());
    EXPECT_EQ(dialog.TimeToEdit->font().pixelSize(), 13);
    EXPECT_EQ(dialog.TimeToEdit->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(dialog.Button1->text(), "Update");

    QStringList groups;
    for (int i = 0; i < dialog.ComboBox1->count(); ++i)
        groups << dialog.ComboBox1->itemText(i);
    EXPECT_EQ(groups.size(), 11);
    EXPECT_EQ(groups.first(), "Not grouped");
    EXPECT_EQ(groups.last(), "Group 10");
    for (QComboBox* offsets : {dialog.ComboBox2, dialog.ComboBox3}) {
        QStringList items;
        for (int i = 0; i < offsets->count(); ++i)
            items << offsets->itemText(i);
        EXPECT_EQ(items, QStringList({"3", "6", "8", "10", "12", "15"}));
    }
    for (QComboBox* box : {dialog.ComboBox1, dialog.ComboBox2, dialog.ComboBox3})
        EXPECT_FALSE(box->isEditable());
}

TEST(PreferencesWindow, OffersTheTenIntervalsWithVariableSelected) {
    TForm5 preferences;
    EXPECT_EQ(preferences.windowTitle(), "Settings");
    EXPECT_EQ(preferences.size(), QSize(272, 114));
    EXPECT_EQ(preferences.Label1->text(), "Price refresh interval: ");
    const QStringList expected = {
        "Variable (default)", "2 seconds", "5 seconds",  "15 seconds", "30 seconds",
        "1 minute",           "5 minutes", "15 minutes", "1 hour",     "1 day"};
    QStringList items;
    for (int i = 0; i < preferences.ComboBox1->count(); ++i)
        items << preferences.ComboBox1->itemText(i);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(preferences.ComboBox1->currentIndex(), 0);
    EXPECT_FALSE(preferences.ComboBox1->isEditable());
    EXPECT_EQ(preferences.Button1->text(), "OK");
    // The label sits left of the list without overlapping it.
    EXPECT_LE(preferences.Label1->geometry().right(), preferences.ComboBox1->x());
}

TEST(UploadToolWindow, HasItsControlsAndATwoPanelStatusBar) {
    TForm7 tool;
    // The design's caption; every showing turns it into "Close", the idle window's.
    EXPECT_EQ(tool.Button3->text(), "Cancel");
    tool.show();
    EXPECT_EQ(tool.windowTitle(), "Vemlo Desktop Manager - Upload Tool");
    EXPECT_EQ(tool.size(), QSize(426, 137));
    EXPECT_EQ(tool.Button1->text(), "Upload");
    EXPECT_EQ(tool.Button3->text(), "Close");
    EXPECT_EQ(tool.ProgressBar1->value(), 0);
    EXPECT_TRUE(tool.Label1->text().isEmpty());
    EXPECT_EQ(tool.StatusBar1->geometry(), QRect(0, 118, 426, 19));
    EXPECT_EQ(tool.StatusPanel0->geometry(), QRect(0, 0, 50, 19));
    EXPECT_EQ(tool.StatusPanel1->geometry(), QRect(50, 0, 376, 19));

    // Outside text is shown as it is, never as markup.
    tool.setStatusText("<b>bold</b>");
    EXPECT_EQ(tool.statusText(), "<b>bold</b>");
    EXPECT_EQ(tool.StatusPanel1->textFormat(), Qt::PlainText);
    EXPECT_EQ(tool.Label1->textFormat(), Qt::PlainText);
}

TEST(ApplicationFont, IsTahomaAtEightPoints) {
    if (!QFile::exists("/usr/share/wine/fonts/tahoma.ttf") &&
        !QFontDatabase::families().contains("Tahoma"))
        GTEST_SKIP() << "no Tahoma and no work-alike installed (fonts-wine)";
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family(), "Tahoma");
    EXPECT_EQ(font.pointSize(), 8);
    const QFont bold = designFont(13, true);
    EXPECT_EQ(QFontInfo(bold).family(), "Tahoma");
    EXPECT_TRUE(QFontInfo(bold).bold());
    EXPECT_EQ(QFontInfo(bold).pixelSize(), 13);
}
