// The QR-code window as the demo host opens it: libmelvorn.so and our report
// library loaded by file name, "Genera e stampa" ending in the preview.

#include "EntryHelpers.h"
#include "support/TorbStandIn.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

TEST(QrEntryTest, GeneraEStampaOpensThePreviewOfTheDemoLabels)
{
    QTemporaryDir host;
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    const demo::DemoEnvironment env = smallDemo(host.path());
    // Installs the report library in the host directory; without it the rest of the test has no
    // meaning, hence ASSERT.
    ASSERT_TRUE(installaTorb(kTorbVero, host.path()));

    // Looks up the exported entry point by name and calls it with the demo user and the id of a
    // window log row added for it.
    exportNamed("ShowZemGenQrFormX")(demo::kDemoUser, demo::addWindowLogRow(env.usersDatabase, demo::kDemoUser,
                                                                            QStringLiteral("ShowZemGenQrFormX")));
    QWidget *finestra = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("ZemGenQrForm"))
            finestra = w;
    ASSERT_NE(finestra, nullptr);
    // Scale 2 is what the window must store in TABX when it closes.
    finestra->findChild<QSpinBox *>(QStringLiteral("SpinEditScala"))->setValue(2);

    // The user says Yes to the question and looks at the preview.
    QStringList domande, pulsanti;
    QString titolo, pagina;
    // The click below does not return until its modal dialogs close, so this timer, firing every
    // 10 ms inside their event loops, plays the user.
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        QWidget *modale = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modale)) {
            domande << box->text();
            for (const QAbstractButton *b : {box->button(QMessageBox::Yes), box->button(QMessageBox::No)})
                pulsanti << (b ? b->text().remove(QLatin1Char('&')) : QStringLiteral("<none>"));
            // Yes when the box has one, otherwise Ok.
            QAbstractButton *si = box->button(QMessageBox::Yes);
            (si ? si : box->button(QMessageBox::Ok))->click();
        } else if (modale && modale->objectName() == QLatin1String("AnteprimaForm")) {
            // In the preview the title and page label are recorded, then Chiudi ends its modal
            // loop.
            titolo = modale->windowTitle();
            pagina = modale->findChild<QLabel *>(QStringLiteral("LabelPagina"))->text();
            modale->findChild<QToolButton *>(QStringLiteral("ButtonChiudi"))->click();
        }
    });
    utente.start(10);
    finestra->findChild<QPushButton *>(QStringLiteral("ButtonGeneraEStampa"))->click();
    // Reached only after the question and the preview have both been closed.
    utente.stop();

    EXPECT_EQ(domande, QStringList{QStringLiteral("Avviare la generazione e la stampa di 12 files?")});
    // The library's own message boxes: Qt's buttons in Italian, with LANG=C.
    EXPECT_EQ(pulsanti, (QStringList{QStringLiteral("Sì"), QStringLiteral("No")}));
    EXPECT_EQ(titolo, QStringLiteral("Stampa QRCodes"));
    EXPECT_EQ(pagina, QStringLiteral("Pagina 1 di 2")); // 48 labels, 28 on a sheet
    EXPECT_TRUE(QFile::exists(host.path() + QStringLiteral("/qrcode/A12.jpg")));

    // Closing the window and flushing deferred deletes is the step after which the scale is found
    // stored in TABX.
    finestra->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(one(env.mainDatabase, QStringLiteral("SELECT TESTO FROM TABX WHERE NOME = 'ZemGenQr_Scala'")),
              QStringLiteral("2"));
    qunsetenv("MELVORN_HOST_DIR");
}

} // namespace
} // namespace melvorn::test
