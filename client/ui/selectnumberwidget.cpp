/*
 * Shows the contacts reachable on the current network and turns the chosen row into call data. The
 * network text and the coding decide which number type initialize() requests, so both must be set
 * before it runs. The reply comes back later through initializeCompleted(), which fills the table
 * that selectedCallInfo() reads. The name column's width is kept in the dialog.
 */
#include "selectnumberwidget.h"

#include "commandkeywords.h"
#include "directorylistrequest.h"
#include "numbertype.h"
#include "pageform.h"
#include "pagerequest.h"
#include "phonebookwidget.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

SelectNumberWidget::SelectNumberWidget(PhoneBookWidget *dialog)
    : QWidget(dialog)
    , dialog(dialog)
{
    QVBoxLayout *mainLayout = PageForm::pageLayout();
    networkField = PageForm::readOnlyField(this);
    mainLayout->addLayout(PageForm::labelledRow(tr("Network"), networkField, this));
    mainLayout->addWidget(PageForm::separator(this));

    table = PageForm::table(2, this);
    connect(table, &QTableWidget::itemSelectionChanged, this,
            &SelectNumberWidget::itemSelectionChanged);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            &SelectNumberWidget::sectionResized);
    mainLayout->addWidget(table, 1);
    setLayout(mainLayout);
    clear();
}

void SelectNumberWidget::clear()
{
    table->clearContents();
    table->setHorizontalHeaderLabels({tr("Name"), tr("Number")});
}

int SelectNumberWidget::numberType() const
{
    const QString network = networkField->text();
    // Matched against translated names, so the field must hold text in the same language. ISDN is
    // tested first and wins even over a mobile-voice coding.
    if (network.contains(tr("ISDN")))
        return NumberType::Isdn;
    if (network.contains(tr("POTS")) || coding.algorithm == CodingAlgorithm::MobileVoice)
        return NumberType::Telephony;
    return NumberType::Aoip;
}

bool SelectNumberWidget::initialize(TarvoClient *client)
{
    const DirectoryListRequest request{{std::string(CommandKeywords::KeyBookEntry)},
                                       numberTypeToText(numberType()), {}};
    return PageRequest::send(client, request.body(), this, &SelectNumberWidget::initializeCompleted)
           != nullptr;
}

void SelectNumberWidget::initializeCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage reply = RpcMessage::fromAsyncCall(*watcher);
    // A failed reply leaves the table as it was.
    if (PageRequest::isGood(reply)) {
        PageForm::fillTable(table, PageRequest::rows(reply, CommandKeywords::KeyBookEntry),
                            [this](int row, const QString &record) {
                                const QStringList parts = PageRequest::fields(record);
                                if (parts.size() < 2)
                                    return; // a contact without numbers of the type
                                table->setItem(row, 0, new QTableWidgetItem(parts.at(0)));
                                auto *numbers = new QTableWidgetItem(parts.at(1));
                                // selectedCallInfo() takes the numbers from this role, not from
                                // the displayed text.
                                numbers->setData(Qt::UserRole, parts.at(1));
                                table->setItem(row, 1, numbers);
                            });
    }
    // Deferred, since the watcher may still be emitting the signal that called this slot.
    watcher->deleteLater();
}

TarvoCallInfo SelectNumberWidget::selectedCallInfo() const
{
    TarvoCallInfo info;
    const int row = table->currentRow();
    if (row < 0 || row >= table->rowCount())
        return info;
    const QTableWidgetItem *name = table->item(row, 0);
    const QTableWidgetItem *numbers = table->item(row, 1);
    // A row can be current yet have no items, after clear() or for a record with fewer than two
    // fields.
    if (!name || !numbers)
        return info;
    info.name = name->text().simplified();
    // "12,,34" gives the two numbers 12 and 34; an empty text gives none.
    info.setNumbers(numbers->data(Qt::UserRole).toString().split(QLatin1Char(','),
                                                                  Qt::SkipEmptyParts));
    return info;
}

void SelectNumberWidget::setNameColumnWidth(int width)
{
    // A real change of width comes back through sectionResized(), which stores it in the dialog
    // just as a drag by the user does.
    if (width > 0)
        table->horizontalHeader()->resizeSection(0, width);
}

void SelectNumberWidget::itemSelectionChanged()
{
}

void SelectNumberWidget::sectionResized(int logicalIndex, int, int newSize)
{
    if (dialog && logicalIndex == 0 && dialog->nameColWidth != newSize)
        dialog->nameColWidth = newSize;
}
