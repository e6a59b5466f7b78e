#ifndef TARVO_CLIENT_PAGEFORM_H
#define TARVO_CLIENT_PAGEFORM_H

#include <QStringList>

#include <functional>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// The pieces the phone-book pages are laid out with: boxes with margins
// and spacing of 2, a labelled row, a sunken separator, and the list
// tables of names.
class PageForm
{
public:
    PageForm() = delete;

    static QVBoxLayout *column();
    // A page's main box; spare height stays below its contents.
    static QVBoxLayout *pageLayout();
    static QHBoxLayout *row();
    // A label and the field, which takes the spare width.
    static QHBoxLayout *labelledRow(const QString &label, QWidget *field, QWidget *parent);
    static QLineEdit *readOnlyField(QWidget *parent);
    static QFrame *separator(QWidget *parent);
    // Whole rows, one at a time, not editable, without grid; rows 20 pixels.
    static QTableWidget *table(int columns, QWidget *parent);
    // Sizes the table to the records, fills each row, then sorts by the
    // first column. Nothing for no records.
    static void fillTable(QTableWidget *table, const QStringList &records,
                          const std::function<void(int row, const QString &record)> &fill);
};

#endif // TARVO_CLIENT_PAGEFORM_H
