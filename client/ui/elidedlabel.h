#ifndef TARVO_CLIENT_ELIDEDLABEL_H
#define TARVO_CLIENT_ELIDEDLABEL_H

#include <QLabel>
#include <QString>

// A one-line label for texts from the server, whose length the window must
// not follow: it takes the width its layout gives, shows the text cut short
// with an ellipsis when it does not fit, and then the whole text in its
// tooltip. The text is never read as markup; only a link part, when set,
// is drawn as a link.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The whole text, shown as plain text (hides QLabel's own).
    void setText(const QString &text);
    // prefix as plain text, then link as a link to href.
    void setText(const QString &prefix, const QString &link, const QString &href);
    // The whole text, as set, without markup.
    QString fullText() const { return prefix + link; }
    // What is drawn now: the whole text or its cut form, as plain text.
    QString shownText() const { return shown; }
    bool isElided() const { return shown != fullText(); }

    // The whole text as a tooltip that is never read as markup.
    static QString plainToolTip(const QString &text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateShown();

    QString prefix;
    QString link;
    QString href;
    QString shown;
};

#endif // TARVO_CLIENT_ELIDEDLABEL_H
