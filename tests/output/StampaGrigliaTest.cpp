// The grid's print command as src/entry fills it: the layout on screen is
// stored, a new job owned by the grid is shown in its dialog.
#include "grid/GridFixture.h"

#include "grid/ComandiGriglia.h"
#include "output/KVTGridStampa.h"
#include "output/StampaGriglia.h"
#include "platform/Paths.h"
#include "support/TorbStandIn.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace melvorn::test {
namespace {

using output::TKVTGridStampa;

class StampaGrigliaTest : public GridTest
{
protected:
    StampaGrigliaTest()
    {
        grid::ImpostaComandoStampa([](const grid::RichiestaStampa &r) {
            output::StampaGriglia(r.CodiceProgetto, r.Situazione, r.Utente, r.TabellaPrincipale, r.SQL,
                                  r.DirectoryBin, r.DatabaseTabelle, r.Font, r.Griglia);
        });
    }
    ~StampaGrigliaTest() override { grid::ImpostaComandoStampa({}); }

    // "Stampa" from the popup; the user previews once and closes the dialog.
    void stampa(TKVTGrid &g)
    {
        QTimer utente;
        QObject::connect(&utente, &QTimer::timeout, [&] {
            QWidget *modale = QApplication::activeModalWidget();
            if (!modale)
                return;
            dialoghi << modale->objectName() + QLatin1Char(' ') + modale->windowTitle();
            font = modale->font();
            modale->findChild<QPushButton *>(QStringLiteral("ButtonAnteprima"))->click();
            modale->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
        });
        utente.start(5);
        for (QAction *a : g.MenuPopup()->actions())
            if (a->text() == QLatin1String("Stampa"))
                a->trigger();
    }

    // The lines of the printed columns: widths and texts.
    static QStringList colonne(const QByteArray &progetto)
    {
        QStringList out;
        for (const QByteArray &riga : progetto.split('\n'))
            if (riga.startsWith("\t\t Width=") || riga.startsWith("\t\t Text="))
                out << QString::fromLatin1(riga.trimmed());
        return out;
    }

    QStringList dialoghi;
    QFont font;
};

TEST_F(StampaGrigliaTest, TheLayoutOnScreenIsPrintedWithAColumnHiddenOnScreenLeftOut)
{
    // Positions are not kept: the grid stores its layout under -14. An
    // older layout under 14 still shows DESCRIZIONE.
    tmp.exec(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (1, 'DisabilitaMemPosGriglie', '1', 1)"));
    memorizza({{14, QStringLiteral("DESCRIZIONE"), 400.0, 0, QStringLiteral("Vecchia"), std::nullopt, 1, 0, {}}});
    const QString bin = tabX->GetV(QStringLiteral("BinDir"));
    ASSERT_TRUE(QDir().mkpath(paths::toLocalPath(bin) + QStringLiteral("/Report")));
    ASSERT_TRUE(installaTorb(kTorbRegistra, paths::hostDir()));
    const TorbRegistra torb(paths::hostDir());

    auto f = aperta(14);
    TKVTGrid &g = *f->griglia;
    QFont carattere = g.font();
    carattere.setPointSize(13);
    g.setFont(carattere);
    const QHeaderView *h = g.horizontalHeader();
    g.setColumnHidden(campo(g, "DESCRIZIONE"), true);
    g.horizontalHeader()->resizeSection(campo(g, "ID"), 100);
    g.horizontalHeader()->resizeSection(campo(g, "CODICE"), 200);
    g.horizontalHeader()->resizeSection(campo(g, "PREZZO"), 300);
    ASSERT_EQ(h->count(), 4);

    stampa(g);
    EXPECT_EQ(dialoghi, QStringList{QStringLiteral("StKVTGridForm Stampa ARTICOLI")});
    EXPECT_EQ(font, carattere);
    ASSERT_TRUE(torb.layout(1).has_value());
    // The dialog's initial choice forces the last column to the page edge.
    EXPECT_EQ(colonne(*torb.layout(1)),
              (QStringList{"Width=26000", "Text=ID", "Width=53000", "Text=CODICE", "Width=116000", "Text=PREZZO",
                           "Width=26000", "Text=\"ID\"", "Width=53000", "Text=\"CODICE\"", "Width=116000",
                           "Text=\"PREZZO\""}));
    // The statement the query runs now, with its sort.
    const QList<TKVTGridStampa *> jobs = g.findChildren<TKVTGridStampa *>();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(torb.calls().toStdString(),
              (QStringLiteral("user=1 zero=0\n<KVTForm><SQLStampa>SELECT * FROM ARTICOLI\r\nORDER BY ARTICOLI.ID\r\n"
                              "</SQLStampa><NomeReport>")
               + paths::toLocalPath(bin) + QStringLiteral("/Report/") + jobs[0]->NomeFile
               + QStringLiteral("</NomeReport><TitoloStampa>Stampa ARTICOLI</TitoloStampa>"
                                "<AnteprimaDiretta>1</AnteprimaDiretta></KVTForm>\n"))
                  .toStdString());

    // Every command makes a job of its own; the grid keeps them.
    stampa(g);
    EXPECT_EQ(g.findChildren<TKVTGridStampa *>().size(), 2);
    EXPECT_EQ(dialoghi.size(), 2);

    // With no column on screen the request is still sent, over no column.
    for (const char *nome : {"ID", "CODICE", "PREZZO"})
        g.setColumnHidden(campo(g, nome), true);
    stampa(g);
    ASSERT_TRUE(torb.layout(3).has_value());
    EXPECT_EQ(colonne(*torb.layout(3)), QStringList());
    EXPECT_EQ(torb.layout(3)->count("\t\tColumns=0\r\n"), 2);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_TRUE(QDir(paths::toLocalPath(bin) + QStringLiteral("/Report")).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace melvorn::test
