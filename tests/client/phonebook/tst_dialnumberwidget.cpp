/*
 * Drives the keypad page of a phone-book dialog that has a null client, so no server takes part.
 * Numbers go in through setCallInfo() and are read from the four fields, or are typed in the
 * fields and come back through callInfo(). The remaining tests cover when the fields are enabled
 * and how the network name reaches its field. Each test function run builds its own dialog.
 */
#include "dialnumberwidget.h"
#include "phonebookwidget.h"

#include <QLineEdit>
#include <QTest>

// The keypad page: what it shows of a call and what it makes of the fields.
class TestDialNumberWidget : public QObject
{
    Q_OBJECT

private slots:
    void fieldsStartDisabled();
    void showsCallInfo_data();
    void showsCallInfo();
    void readsFields_data();
    void readsFields();
    void networkFieldReadOnly();
};

void TestDialNumberWidget::fieldsStartDisabled()
{
    PhoneBookWidget dialog(nullptr);
    for (const QLineEdit *field : dialog.dialPage->numberFields)
        QVERIFY(!field->isEnabled());
    dialog.dialPage->enableNumberFields();
    for (const QLineEdit *field : dialog.dialPage->numberFields)
        QVERIFY(field->isEnabled());
}

void TestDialNumberWidget::showsCallInfo_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("shown");
    // The page has four fields, so numbers 5 and 6 are not shown.
    QTest::newRow("six") << QStringList{"1", "2", "3", "4", "5", "6"}
                         << QStringList{"1", "2", "3", "4"};
    QTest::newRow("one") << QStringList{"301"} << QStringList{"301", "", "", ""};
    QTest::newRow("none") << QStringList{} << QStringList{"", "", "", ""};
}

void TestDialNumberWidget::showsCallInfo()
{
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, shown);
    PhoneBookWidget dialog(nullptr);
    DialNumberWidget *page = dialog.dialPage;
    // Old text in every field shows that setCallInfo() also empties the fields it has no number
    // for: with "301" alone, fields 2 to 4 must end up empty.
    for (QLineEdit *field : page->numberFields)
        field->setText(QStringLiteral("old"));
    TarvoCallInfo info;
    info.name = QStringLiteral("Anna");
    info.numbers = numbers;
    page->setCallInfo(info);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(page->numberFields[i]->text(), shown.at(i));
    page->reset();
    for (const QLineEdit *field : page->numberFields)
        QCOMPARE(field->text(), QString());
}

void TestDialNumberWidget::readsFields_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << QStringList{};
    // An empty field leaves no hole: 55 from the second field becomes the first number.
    QTest::newRow("gap closes") << QStringList{"", "55", "", ""} << QStringList{"55"};
    QTest::newRow("blanks only") << QStringList{"   ", "\t", "7", ""} << QStringList{"7"};
    // Blanks go inside a number as well as around it.
    QTest::newRow("inner blanks") << QStringList{" 12 34 ", "", "5678", ""}
                                  << QStringList{"1234", "5678"};
    // Only blanks are taken out; letters and signs are passed on unchecked.
    QTest::newRow("anything passes") << QStringList{"+49 30 1", "sip:a#b", "x", "9"}
                                     << QStringList{"+49301", "sip:a#b", "x", "9"};
}

void TestDialNumberWidget::readsFields()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, numbers);
    PhoneBookWidget dialog(nullptr);
    for (int i = 0; i < 4; ++i)
        dialog.dialPage->numberFields[i]->setText(typed.at(i));
    const TarvoCallInfo info = dialog.dialPage->callInfo();
    QCOMPARE(info.name, QString());
    QCOMPARE(info.numbers, numbers);
}

void TestDialNumberWidget::networkFieldReadOnly()
{
    PhoneBookWidget dialog(nullptr);
    dialog.networkName = QString();
    dialog.setPage(PhoneBookWidget::DialPage, QString());
    QVERIFY(dialog.dialPage->networkField->isReadOnly());
    QCOMPARE(dialog.dialPage->networkField->text(), QString());
    // The page is entered again after the name changes, and the field must then show the new name.
    dialog.networkName = QStringLiteral("ISDN");
    dialog.setPage(PhoneBookWidget::DialPage, QString());
    QCOMPARE(dialog.dialPage->networkField->text(), QStringLiteral("ISDN"));
}

QTEST_MAIN(TestDialNumberWidget)
#include "tst_dialnumberwidget.moc"
