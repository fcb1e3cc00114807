// Our label layouts (".LBL") as a user may leave them after an edit.
//
// Input: the layout's text (UTF-8).
//
// Properties: a refused layout is named by a line of the text or by the
// missing section, in a message with no control character but tab; an
// accepted one has finite sizes, its labels fit the page and every item fits
// its label; written back it reads the same; its labels fill the pages in
// order and nothing they draw leaves the page.

#include "Applicazione.h"
#include "FuzzCheck.h"

#include "DatiStampa.h"
#include "LayoutEtichette.h"

#include "platform/IniFile.h"

#include <cmath>

using melvorn::IniFile;

namespace {

constexpr double kTolleranza = 0.05 + 1e-9;

QString numero(double v) { return QString::number(v, 'g', 17); }

QString scrivi(const torb::LayoutEtichette &l)
{
    QString t;
    t += QStringLiteral("[Pagina]\nLarghezza=%1\nAltezza=%2\n").arg(numero(l.pagina.width()), numero(l.pagina.height()));
    t += QStringLiteral("[Etichette]\nLarghezza=%1\nAltezza=%2\nColonne=%3\nRighe=%4\n")
             .arg(numero(l.etichetta.width()), numero(l.etichetta.height()))
             .arg(l.colonne)
             .arg(l.righe);
    t += QStringLiteral("MargineSinistro=%1\nMargineSuperiore=%2\nSpazioOrizzontale=%3\nSpazioVerticale=%4\n")
             .arg(numero(l.margineSinistro), numero(l.margineSuperiore), numero(l.spazioOrizzontale),
                  numero(l.spazioVerticale));
    for (size_t i = 0; i < l.elementi.size(); ++i) {
        const auto &e = l.elementi[i];
        t += QStringLiteral("[Elemento%1]\nTipo=%2\nSinistra=%3\nAlto=%4\nLarghezza=%5\nAltezza=%6\n")
                 .arg(i + 1)
                 .arg(e.immagine ? QStringLiteral("Immagine") : QStringLiteral("Testo"))
                 .arg(numero(e.mm.x()), numero(e.mm.y()), numero(e.mm.width()), numero(e.mm.height()));
        if (!e.colonna.isEmpty())
            t += QStringLiteral("Colonna=") + e.colonna + QLatin1Char('\n');
        else
            t += QStringLiteral("Testo=") + e.testo + QLatin1Char('\n');
        if (e.immagine)
            continue;
        if (e.carattere.famiglia != melvorn::stampa::Carattere().famiglia)
            t += QStringLiteral("Carattere=") + e.carattere.famiglia + QLatin1Char('\n');
        t += QStringLiteral("Dimensione=%1\nGrassetto=%2\nAllineamento=%3\n")
                 .arg(numero(e.carattere.punti))
                 .arg(e.carattere.grassetto ? 1 : 0)
                 .arg(e.allineamento & Qt::AlignHCenter ? QStringLiteral("Centro")
                      : e.allineamento & Qt::AlignRight ? QStringLiteral("Destra")
                                                        : QStringLiteral("Sinistra"));
    }
    return t;
}

bool uguali(const torb::LayoutEtichette &a, const torb::LayoutEtichette &b)
{
    if (a.pagina != b.pagina || a.etichetta != b.etichetta || a.colonne != b.colonne || a.righe != b.righe
        || a.margineSinistro != b.margineSinistro || a.margineSuperiore != b.margineSuperiore
        || a.spazioOrizzontale != b.spazioOrizzontale || a.spazioVerticale != b.spazioVerticale
        || a.elementi.size() != b.elementi.size())
        return false;
    for (size_t i = 0; i < a.elementi.size(); ++i) {
        const auto &x = a.elementi[i], &y = b.elementi[i];
        if (x.immagine != y.immagine || x.colonna != y.colonna || x.testo != y.testo || x.mm != y.mm
            || x.carattere.famiglia != y.carattere.famiglia || x.carattere.punti != y.carattere.punti
            || x.carattere.grassetto != y.carattere.grassetto || x.allineamento != y.allineamento)
            return false;
    }
    return true;
}

bool dentro(const QRectF &r, const QSizeF &spazio)
{
    return r.left() >= -kTolleranza && r.top() >= -kTolleranza && r.right() <= spazio.width() + kTolleranza
        && r.bottom() <= spazio.height() + kTolleranza;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    melvorn::fuzz::avviaApplicazione();
    const QString testo = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    torb::LayoutEtichette layout;
    const std::optional<QString> errore = torb::LeggiLayout(IniFile::fromText(testo), layout);
    FUZZ_CHECK(torb::VerificaLayout(testo) == errore);
    if (errore) {
        // The message goes into a box as it stands: nothing in it may cut or
        // garble it (a tab shows as a space).
        for (const QChar c : *errore)
            FUZZ_CHECK((c.unicode() >= 0x20 || c == QLatin1Char('\t')) && c.unicode() != 0x7F);
        if (errore->startsWith(QLatin1String("Manca la sezione [")))
            return 0;
        FUZZ_CHECK(errore->startsWith(QLatin1String("Riga ")));
        // Lines end at CR LF, LF or CR, as the reader and the designer's editor count them.
        const int righe = int(QString(testo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).count(QLatin1Char('\n'))
                              + testo.count(QLatin1Char('\r')) - testo.count(QStringLiteral("\r\n"))) + 1;
        const int riga = errore->mid(5, errore->indexOf(QLatin1Char(':')) - 5).toInt();
        if (riga < 1 || riga > righe)
            fprintf(stderr, "%s\n", qPrintable(*errore));
        FUZZ_CHECK(riga >= 1 && riga <= righe);
        return 0;
    }
    FUZZ_CHECK(layout.colonne >= 1 && layout.righe >= 1);
    const QSizeF etichette(layout.margineSinistro + layout.colonne * layout.etichetta.width()
                               + (layout.colonne - 1) * layout.spazioOrizzontale,
                           layout.margineSuperiore + layout.righe * layout.etichetta.height()
                               + (layout.righe - 1) * layout.spazioVerticale);
    FUZZ_CHECK(std::isfinite(etichette.width()) && std::isfinite(etichette.height()));
    FUZZ_CHECK(dentro(QRectF(QPointF(), etichette), layout.pagina));
    for (const auto &e : layout.elementi) {
        FUZZ_CHECK(e.mm.width() > 0 && e.mm.height() > 0 && e.carattere.punti > 0);
        FUZZ_CHECK(dentro(e.mm, layout.etichetta));
        FUZZ_CHECK(!e.immagine || !e.colonna.isEmpty());
    }

    torb::LayoutEtichette riletto;
    const QString scritto = scrivi(layout);
    FUZZ_CHECK(torb::LeggiLayout(IniFile::fromText(scritto), riletto) == std::nullopt);
    FUZZ_CHECK(uguali(layout, riletto));

    // Every label of one page and one more; images are left empty so that no file is read.
    const int perPagina = layout.colonne * layout.righe;
    if (perPagina > 300 || layout.elementi.size() > 20)
        return 0;
    torb::RigheStampa righe;
    righe.colonne = layout.Colonne();
    for (int r = 0; r <= perPagina; ++r)
        righe.righe.push_back(QStringList(righe.colonne.size(), QString()));
    QStringList illeggibili;
    const melvorn::stampa::Documento documento = layout.Impagina(righe, illeggibili);
    FUZZ_CHECK(documento.pagine() == 2);
    FUZZ_CHECK(documento.pagina(0).elementi().size() == size_t(perPagina) * layout.elementi.size());
    for (int p = 0; p < documento.pagine(); ++p)
        for (const auto &elemento : documento.pagina(p).elementi())
            FUZZ_CHECK(dentro(elemento.mm, layout.pagina));
    return 0;
}
