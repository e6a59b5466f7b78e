/*
 * Makes the plain building blocks that the phone-book pages are put together from. No state is
 * kept here. The layouts are returned without a parent, so the caller must install them in a
 * widget or add them to another layout, while the widgets made here belong to the parent passed
 * in.
 */
#include "pageform.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

QVBoxLayout *PageForm::column()
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

QVBoxLayout *PageForm::pageLayout()
{
    QVBoxLayout *layout = column();
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

QHBoxLayout *PageForm::row()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

QHBoxLayout *PageForm::labelledRow(const QString &label, QWidget *field, QWidget *parent)
{
    QHBoxLayout *layout = row();
    // Stretch 0 against the field's 1 leaves the label at its own width when the row grows.
    layout->addWidget(new QLabel(label, parent), 0);
    layout->addWidget(field, 1);
    return layout;
}

QLineEdit *PageForm::readOnlyField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setReadOnly(true);
    return field;
}

QFrame *PageForm::separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(2);
    line->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return line;
}

QTableWidget *PageForm::table(int columns, QWidget *parent)
{
    auto *table = new QTableWidget(0, columns, parent);
    table->setShowGrid(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    return table;
}

void PageForm::fillTable(QTableWidget *table, const QStringList &records,
                         const std::function<void(int, const QString &)> &fill)
{
    // Rows from an earlier fill stay when there are no records, so a caller that refills a table
    // must empty it first.
    if (records.isEmpty())
        return;
    table->setRowCount(int(records.size()));
    for (int row = 0; row < records.size(); ++row)
        fill(row, records.at(row));
    // Sorted only after the loop, because fill addresses rows by record index. Afterwards a row's
    // number no longer tells which record it came from.
    table->sortItems(0, Qt::AscendingOrder);
}
