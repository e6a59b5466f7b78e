// The committed call sounds, as the program's player loads them: each must
// be a small 16-bit PCM wave file that a sound effect decodes. Without an
// audio output the effect still decodes its source, so this holds offscreen.
#include <QFile>
#include <QSoundEffect>
#include <QTest>
#include <QUrl>

class TestCallSoundFiles : public QObject
{
    Q_OBJECT

private slots:
    void loads_data();
    void loads();
};

void TestCallSoundFiles::loads_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("incoming call") << QStringLiteral("incoming_call.wav");
    QTest::newRow("hang-up") << QStringLiteral("hangup.wav");
}

void TestCallSoundFiles::loads()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(TARVO_SOUNDS_DIR "/") + name;
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.size() < 100 * 1024);
    QVERIFY(bytes.size() > 44);
    const auto le16 = [&bytes](int at) {
        return int(quint8(bytes.at(at))) | int(quint8(bytes.at(at + 1))) << 8;
    };
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le16(20), 1);  // PCM
    QCOMPARE(le16(34), 16); // bits per sample

    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(effect.status(), QSoundEffect::Ready, 10000);
}

QTEST_MAIN(TestCallSoundFiles)
#include "tst_callsoundfiles.moc"
