// The request to the report library as the QR-code print sends it, the
// layout's path, and the binding. A library once loaded stays for the rest
// of the process, so the cases without one run in a process of their own.

#include "QrFixture.h"

#include "labels/LabelsError.h"
#include "labels/ZemGenQrForm.h"
#include "labels/ZemGenQrStampa.h"
#include "support/TorbStandIn.h"

#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>

namespace melvorn::test {
namespace {

using labels::TZemGenQrStampa;
using messages::Kind;
using messages::RecordedMessage;

QString richiesta(const QString &nomeReport, const char *modo)
{
    return QStringLiteral("user=1 zero=0\n"
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<KVTForm>\n"
                          " <NomeReport>%1</NomeReport>\n"
                          " <TitoloStampa>Stampa QRCodes</TitoloStampa>\n"
                          " <NascondiOpzioniPrint>1</NascondiOpzioniPrint>\n"
                          " <SQLStampa>SELECT * FROM ST_ZEMGENQR ORDER BY PROGRESSIVO</SQLStampa>\n"
                          " <%2>1</%2>\n"
                          "</KVTForm>\n\n")
        .arg(nomeReport, QLatin1String(modo));
}

using RichiestaReportTest = QrTest;

TEST_F(RichiestaReportTest, TheRequestWholeWithAndWithoutTheDesigner)
{
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    QString atteso;
    // Two folders: markup characters are escaped, an accented letter travels as UTF-8.
    for (const QString &cartellaBin : {QStringLiteral("Stampe & <Co>"), QStringLiteral("Modulistica Università")}) {
        apriContesto(host.path() + QLatin1Char('/') + cartellaBin);
        copiaLayout();
        QString escapato = bin + QStringLiteral("/Report/ZEMGENQR.LBL");
        escapato.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        TZemGenQrStampa stampa(*tabX, 4);
        stampa.Anteprima();
        stampa.EditaReport(); // a second print in the same process
        atteso += richiesta(escapato, "AnteprimaDiretta") + richiesta(escapato, "EditaReportDiretto");
    }
    EXPECT_EQ(torb.calls(), atteso);
}

TEST_F(RichiestaReportTest, TheLayoutPathJoinsTheBinFolderWithOneSeparator)
{
    const QString base = host.path() + QStringLiteral("/Programmi");
    const struct
    {
        QString parametro;
        QString percorso;
    } casi[] = {
        {base, base + QStringLiteral("/Report/ZEMGENQR.LBL")},
        {base + QLatin1Char('/'), base + QStringLiteral("/Report/ZEMGENQR.LBL")},
        {QString(), QStringLiteral("Report/ZEMGENQR.LBL")}, // relative, as before
    };
    for (const auto &c : casi) {
        apriContesto(c.parametro);
        EXPECT_EQ(TZemGenQrStampa(*tabX).PercorsoReport(), c.percorso);
    }
    // An existing layout is found whatever the letter case.
    apriContesto(base);
    copiaLayout(QStringLiteral("report/zemgenqr.lbl"));
    EXPECT_EQ(TZemGenQrStampa(*tabX).PercorsoReport(), base + QStringLiteral("/report/zemgenqr.lbl"));
}

// Runs `caso` in a process of its own; the child's checks decide its exit code.
void inProcessoProprio(const std::function<bool()> &caso)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(caso() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

class SenzaLibreriaTest : public QrTest
{
protected:
    // "Genera e stampa" of one number through the window: the question,
    // then the error; the rows were committed before the call.
    bool stampaMostra(const QString &atteso)
    {
        copiaLayout();
        labels::TZemGenQrForm finestra(*dataModule);
        finestra.findChild<QSpinBox *>(QStringLiteral("SpinEditScala"))->setValue(1);
        finestra.findChild<QLineEdit *>(QStringLiteral("EditCartella"))->setText(cartella.path());
        recorder.answer(true);
        finestra.findChild<QPushButton *>(QStringLiteral("ButtonGeneraEStampa"))->click();
        const std::vector<RecordedMessage> voluti{
            {Kind::Confirmation, QStringLiteral("Conferma"),
             QStringLiteral("Avviare la generazione e la stampa di 1 files?")},
            {Kind::Error, QStringLiteral("Errore"), atteso},
        };
        bool ok = recorder.messages() == voluti;
        if (!ok)
            for (const RecordedMessage &m : recorder.messages())
                std::cerr << "shown: " << m.text.toStdString() << '\n';
        recorder.clear();
        ok = ok && righe(QStringLiteral("SELECT COUNT(*) FROM ST_ZEMGENQR")) == QStringList{QStringLiteral("4")};
        return ok;
    }
};

TEST_F(SenzaLibreriaTest, AMissingLibraryIsNamed)
{
    inProcessoProprio([this] { return stampaMostra(QStringLiteral("Non trovata Torb.dll")); });
}

TEST_F(SenzaLibreriaTest, AMissingExportIsNamed)
{
    ASSERT_TRUE(installaTorb(kTorbSenzaFunzione, host.path()));
    inProcessoProprio(
        [this] { return stampaMostra(QStringLiteral("Non trovata funzione ShowTorb11UniFormD in Torb.dll")); });
}

} // namespace
} // namespace melvorn::test
