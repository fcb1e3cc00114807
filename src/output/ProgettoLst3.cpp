/*
 * Builds the two FileVersion=3 report-project files as Windows-1252 bytes and writes them to disk.
 * TestoLstStandard and TestoLstAvanzato each fill a Modello with keys, marks and blocks. They then
 * hand it to scrivi, which walks the template lines (read once per resource by righeModello),
 * skips lines inside switched-off blocks, lets mark producers write whole runs of lines into a
 * Righe, and substitutes keys in the rest. For the advanced project, fields are ordered by
 * Posizione and cut at the page's width by colonne, and FormattazioneCampoLst gives each cell's
 * expression. ScriviFileLst puts the finished bytes in place.
 */
#include "output/ProgettoLst3.h"

#include "dbutil/FileRoutines.h"
#include "platform/ErroreSistema.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <stdexcept>

#include <sys/stat.h>

namespace melvorn::output {

namespace {

// The designer's stamp: the same in every file, so that a file written
// twice for the same answer and options is the same file.
const char *const kCreato = "01/01/2024, 00:00:00";
// Written by stampe after kCreato, for both Created and LastModified.
const char *const kApplicazione = "melvorn-host []";
const char *const kLibreria = "libmelvorn.so [6.042]";
const char *const kUtente = "melvorn on melvorn";

const QString kDettagli = QStringLiteral("DETTAGLI");
const QString kTotali = QStringLiteral("TOTALI");
const QString kVirgolette = QStringLiteral("\u00a8"); // the file's text quote, byte 168
// The tail shared by every column line: it opens the quoted text with the file's quote, and each
// caller closes it with kVirgolette after the expression.
const QString kSpazi = QStringLiteral(",Space=(1000,500,1000,500),bRTF=FALSE,Text=") + kVirgolette;

// What differs between the two orientations of the advanced project.
struct Pagina
{
    const char *xSize, *ySize, *orientation, *rectElenco, *rectPagina;
    qint64 limite; // the columns' widths stay below it
};

// Landscape swaps the page sizes and the list rectangle's last two numbers; limite is that
// rectangle's width, e.g. 193600 - 11600 = 182000 and 269400 - 11600 = 257800.
constexpr Pagina kVerticale{"210000", "296300", "1", "(11600,27400,193600,269400)", "(161600,276700,188500,284100)",
                            182000};
constexpr Pagina kOrizzontale{"296300", "210000", "2", "(11600,27400,269400,193600)",
                              "(242500,196700,269400,204100)", 257800};

// The lines of a project being written, each ended by CR LF.
class Righe
{
public:
    // Returns nothing, so lines cannot be chained. Even the last line gets its CR LF.
    void operator<<(const QString &riga)
    {
        m_testo += riga;
        m_testo += QLatin1String("\r\n");
    }
    QByteArray Codifica() const { return win1252::encode(m_testo); }

private:
    QString m_testo;
};

// A template of ours (a resource, UTF-8, one line of the file per line):
// "{{KEY}}" inside a line takes the key's value, in one pass; a line that is
// only "{{MARK}}" becomes the lines its producer writes; the lines between
// "{{#BLOCK}}" and "{{/BLOCK}}" are written only when the block is on.
struct Modello
{
    std::map<QString, QString> chiavi;
    std::map<QString, std::function<void(Righe &)>> marchi;
    std::map<QString, bool> blocchi;
};

// Each resource is read only once and kept for the process; references into the map stay valid
// because map nodes never move. CR is dropped so LF and CR LF templates split alike, and the empty
// piece after a final newline is removed, e.g. "a\nb\n" gives ["a","b"]. A missing resource throws
// logic_error.
const QStringList &righeModello(const QString &risorsa)
{
    static std::map<QString, QStringList> cache;
    auto it = cache.find(risorsa);
    if (it == cache.end()) {
        QFile file(risorsa);
        if (!file.open(QIODevice::ReadOnly))
            throw std::logic_error("missing resource " + risorsa.toStdString());
        QString testo = QString::fromUtf8(file.readAll());
        testo.remove(QLatin1Char('\r'));
        QStringList righe = testo.split(QLatin1Char('\n'));
        if (!righe.isEmpty() && righe.back().isEmpty())
            righe.pop_back();
        it = cache.emplace(risorsa, std::move(righe)).first;
    }
    return it->second;
}

// One pass: scanning resumes after each "}}" of the original line, so a value that itself contains
// "{{" is never expanded again. E.g. "X={{FONT}};" gives "X=" + FONT's value + ";". An unknown or
// unclosed key throws.
QString sostituisci(const QString &riga, const Modello &m)
{
    QString out;
    qsizetype da = 0;
    for (;;) {
        const qsizetype apre = riga.indexOf(QLatin1String("{{"), da);
        if (apre < 0)
            break;
        const qsizetype chiude = riga.indexOf(QLatin1String("}}"), apre + 2);
        if (chiude < 0)
            throw std::logic_error("unclosed key in a project template");
        const QString nome = riga.mid(apre + 2, chiude - apre - 2);
        const auto v = m.chiavi.find(nome);
        if (v == m.chiavi.end())
            throw std::logic_error("unknown key {{" + nome.toStdString() + "}} in a project template");
        out += QStringView(riga).mid(da, apre - da);
        out += v->second;
        da = chiude + 2;
    }
    out += QStringView(riga).mid(da);
    return out;
}

// attivi is a stack of the open blocks' states. Block markers are handled even inside a
// switched-off block, so nesting stays counted. A closing marker's name must exist but is not
// matched against its opener, and an unmatched close is ignored.
QByteArray scrivi(const QString &risorsa, const Modello &m)
{
    Righe righe;
    std::vector<bool> attivi; // the blocks open around the line
    for (const QString &riga : righeModello(risorsa)) {
        const bool marchio = riga.startsWith(QLatin1String("{{")) && riga.endsWith(QLatin1String("}}"))
                             && riga.indexOf(QLatin1String("{{"), 2) < 0;
        // size > 5 needs at least one name character, e.g. "{{#TOTALS}}" gives mid(3, 11 - 5) =
        // "TOTALS".
        if (marchio && riga.size() > 5 && (riga[2] == u'#' || riga[2] == u'/')) {
            const QString nome = riga.mid(3, riga.size() - 5);
            const auto b = m.blocchi.find(nome);
            if (b == m.blocchi.end())
                throw std::logic_error("unknown block " + nome.toStdString() + " in a project template");
            if (riga[2] == u'#')
                attivi.push_back(b->second);
            else if (!attivi.empty())
                attivi.pop_back();
            continue;
        }
        if (std::find(attivi.begin(), attivi.end(), false) != attivi.end())
            continue;
        // A lone "{{NAME}}" with no producer falls through to sostituisci and so takes the key's
        // value.
        if (marchio) {
            const auto p = m.marchi.find(riga.mid(2, riga.size() - 4));
            if (p != m.marchi.end()) {
                p->second(righe);
                continue;
            }
        }
        righe << sostituisci(riga, m);
    }
    return righe.Codifica();
}

// The designer's stamp lines: the standard project also names the user.
void stampe(Righe &righe, bool conUtente)
{
    // Six stamp lines, or eight when the user is named.
    for (const char *quando : {"Created", "LastModified"}) {
        righe << QStringLiteral(" %1=%2").arg(QLatin1String(quando), QLatin1String(kCreato));
        righe << QStringLiteral(" %1ByApp=%2").arg(QLatin1String(quando), QLatin1String(kApplicazione));
        righe << QStringLiteral(" %1ByDLL=%2").arg(QLatin1String(quando), QLatin1String(kLibreria));
        if (conUtente)
            righe << QStringLiteral(" %1ByUser=%2").arg(QLatin1String(quando), QLatin1String(kUtente));
    }
}

// The sum variables; the standard project names the second half @Summe.
void somme(Righe &righe, bool standard)
{
    for (int n = 1; n <= 50; ++n) {
        // E.g. n = 7 gives "@Sum07"; n = 30 gives " Sum30=@Summe30;F;" in the standard project and
        // "@Sum30" in the advanced one.
        const QString nome = n <= 25 ? QStringLiteral("@Sum%1").arg(n, 2, 10, QLatin1Char('0'))
                             : standard ? QStringLiteral("@Summe%1").arg(n)
                                        : QStringLiteral("@Sum%1").arg(n);
        righe << QStringLiteral(" Sum%1=%2;F;").arg(n).arg(nome);
    }
}

void utenti(Righe &righe)
{
    for (int n = 1; n <= 100; ++n) {
        // The second fifty restart their numbering: n = 51 gives " User51=@Utente01".
        const QString nome = n <= 50 ? QStringLiteral("@User%1").arg(n, 2, 10, QLatin1Char('0'))
                                     : QStringLiteral("@Utente%1").arg(n - 50, 2, 10, QLatin1Char('0'));
        righe << QStringLiteral(" User%1=%2").arg(n).arg(nome);
    }
}

// Uses the point size, else the fractional one rounded, else pixels at 96 per inch (16 px gives
// 12); 0 when none is set.
int punti(const QFont &f)
{
    if (f.pointSize() > 0)
        return f.pointSize();
    if (f.pointSizeF() > 0)
        return qRound(f.pointSizeF());
    return f.pixelSize() > 0 ? qRound(f.pixelSize() * 72.0 / 96.0) : 0;
}

// The font text, built from its parts: the list's font, or the bold one of
// the total line.
QString testoFont(const CarattereStampa &c, bool totale)
{
    const QFont &f = c.Font;
    // Splits the colour low byte first into red, green, blue: 0x00336699 gives (153,102,51). The
    // top byte is not written. The total line is always weight 700.
    return QStringLiteral("{(%1,%2,%3),%4,%5,0,0,0,%6,%7,%8,%9,%10,%11}")
        .arg(c.Colore & 0xff)
        .arg((c.Colore >> 8) & 0xff)
        .arg((c.Colore >> 16) & 0xff)
        .arg(punti(f))
        .arg(QLatin1String(totale ? "-11" : "-16"))
        .arg(QLatin1String(totale || f.bold() ? "700" : "400"))
        .arg(QLatin1String(f.italic() ? "255" : "0"))
        .arg(QLatin1String(f.underline() ? "1" : "0"))
        .arg(QLatin1String(f.strikeOut() ? "1" : "0"))
        .arg(QLatin1String(totale ? "0,3,2,1,34" : "0,0,0,0,0"))
        .arg(f.family());
}

bool memo(db::FieldKind k) { return k == db::FieldKind::Memo || k == db::FieldKind::Blob; }

// The code's units digit is the grouping type and a tens digit of 1 marks a total; negative codes
// count as 0. E.g. 112 gives grouping 2 with a total.
int tipoRaggruppamento(int codice) { return std::max(0, codice) % 10; }
bool totale(int codice) { return std::max(0, codice) / 10 % 10 == 1; }

// Widths of 2 or less get the default 20000, so width 2 prints as wide as width 10.
qint64 larghezza(const CampoRisposta &c) { return c.Larghezza > 2 ? qint64(c.Larghezza) * 2000 : 20000; }

// The fields a line prints, in the order shown: the columns each section
// lists before the page's width cuts them.
std::vector<const CampoRisposta *> inOrdine(const std::vector<CampoRisposta> &campi, bool soloVisibili)
{
    std::vector<const CampoRisposta *> out;
    for (const CampoRisposta &c : campi)
        if (c.Visibile || !soloVisibili)
            out.push_back(&c);
    // Stable, so fields with equal Posizione keep the description's order.
    std::stable_sort(out.begin(), out.end(),
                     [](const CampoRisposta *a, const CampoRisposta *b) { return a->Posizione < b->Posizione; });
    return out;
}

// The column lines of one section: each field's width counts, and from the
// first field that takes the total to the limit on nothing is written.
void colonne(Righe &righe, const std::vector<const CampoRisposta *> &campi, qint64 limite,
             const std::function<QString(const CampoRisposta &, qint64)> &riga)
{
    // The field that brings the sum to the limit or past it is dropped with all later ones.
    // Portrait: 90000 + 90000 = 180000 is written, and a next 20000 reaches 200000 and stops. A
    // sum of exactly 182000 also stops.
    qint64 totale = 0;
    for (const CampoRisposta *c : campi) {
        totale += larghezza(*c);
        if (totale >= limite)
            return;
        righe << riga(*c, larghezza(*c));
    }
}

void cornici(Righe &righe, const std::vector<const CampoRisposta *> &campiGriglia, bool soloVisibili)
{
    // Frames are numbered by index among all fields and are not cut by the page, so hidden fields
    // leave gaps in the numbering when soloVisibili is set.
    for (size_t i = 0; i < campiGriglia.size(); ++i)
        if (campiGriglia[i]->Visibile || !soloVisibili)
            righe << QStringLiteral("  Frame%1=,Show=TRUE,Width=0,SpaceOut=0").arg(i);
}

QString inizioColonna(const CampoRisposta &c, qint64 w)
{
    QString s = QStringLiteral("  ,Width=") + QString::number(w);
    // Numeric columns get Align=2.
    if (db::isNumericKind(c.Tipo))
        s += QLatin1String(",Align=2");
    return s;
}

} // namespace

QString FormattazioneCampoLst(const CampoRisposta &Campo, const QString &Tipo)
{
    const QString base = Tipo == kTotali ? QStringLiteral("Totale.") + Campo.Nome : Campo.Nome;
    // Non-numeric fields print bare. Numeric kinds other than Float and Bcd also print bare unless
    // the grouping digit picks a mask.
    if (!db::isNumericKind(Campo.Tipo))
        return base;
    QString maschera;
    switch (tipoRaggruppamento(Campo.Codice)) {
    case 1:
        maschera = QStringLiteral("---,---,---,--&.##");
        break;
    case 2:
        maschera = QStringLiteral("---,---,---,---");
        break;
    default:
        if (Campo.Tipo == db::FieldKind::Float) {
            maschera = QStringLiteral("---,---,---,--&.######");
        } else if (Campo.Tipo == db::FieldKind::Bcd) {
            // E.g. a Bcd with Decimali 3 and code 0 gives Fstr$(Prezzo,"---,---,---,--&.###",1).
            // Decimals outside 1..6 fall back to 2.
            const int decimali = Campo.Decimali >= 1 && Campo.Decimali <= 6 && Campo.Decimali != 2 ? Campo.Decimali : 2;
            maschera = QStringLiteral("---,---,---,--&.") + QString(decimali, QLatin1Char('#'));
        }
        break;
    }
    if (maschera.isEmpty())
        return base;
    return QStringLiteral("Fstr$(%1,\"%2\",1)").arg(base, maschera);
}

QByteArray TestoLstStandard(const CarattereStampa &Font)
{
    Modello m;
    m.chiavi[QStringLiteral("FONT")] = testoFont(Font, false);
    // Only the font varies; stamps name the user and the upper sums are @Summe.
    m.marchi[QStringLiteral("STAMPS")] = [](Righe &r) { stampe(r, true); };
    m.marchi[QStringLiteral("SUMS")] = [](Righe &r) { somme(r, true); };
    m.marchi[QStringLiteral("USERS")] = utenti;
    return scrivi(QStringLiteral(":/output/ProgettoLst3Standard.txt"), m);
}

QByteArray TestoLstAvanzato(const DescrizioneRisposta &Risposta, const OpzioniLstAvanzato &Opzioni)
{
    const Pagina &p = Opzioni.Orientamento == OrientamentoPagina::Orizzontale ? kOrizzontale : kVerticale;
    const bool record = Risposta.RecordSingolo;
    // The answer grid's fields: the one-record view's own columns while it
    // is shown, all of them visible.
    const std::vector<CampoRisposta> &griglia = record ? Risposta.CampiRecord : Risposta.Campi;
    const std::vector<const CampoRisposta *> tutti = inOrdine(griglia, false);
    const std::vector<const CampoRisposta *> visibili = inOrdine(griglia, true);
    // Totals are written only if some visible field's tens digit is 1.
    const bool conTotali = std::any_of(visibili.begin(), visibili.end(),
                                       [](const CampoRisposta *c) { return totale(c->Codice); });

    Modello m;
    m.chiavi[QStringLiteral("XSIZE")] = QLatin1String(p.xSize);
    m.chiavi[QStringLiteral("YSIZE")] = QLatin1String(p.ySize);
    m.chiavi[QStringLiteral("ORIENTATION")] = QLatin1String(p.orientation);
    m.chiavi[QStringLiteral("ELENCO_RECT")] = QLatin1String(p.rectElenco);
    m.chiavi[QStringLiteral("PAGENO_RECT")] = QLatin1String(p.rectPagina);
    m.chiavi[QStringLiteral("FONT")] = testoFont(Opzioni.Font, false);
    // The one-record view has no total line.
    m.blocchi[QStringLiteral("TOTALS")] = !record;
    m.blocchi[QStringLiteral("PAGENO")] = Opzioni.NumeraPagine;
    m.marchi[QStringLiteral("STAMPS")] = [](Righe &r) { stampe(r, false); };
    m.marchi[QStringLiteral("SUMS")] = [](Righe &r) { somme(r, false); };
    m.marchi[QStringLiteral("USERS")] = utenti;

    // Capturing locals by reference is valid because scrivi runs every producer before this
    // function returns.
    m.marchi[QStringLiteral("DETAIL_COLUMNS")] = [&](Righe &r) {
        colonne(r, visibili, p.limite, [&](const CampoRisposta &c, qint64 w) {
            return inizioColonna(c, w)
                   + (Opzioni.MemoEstesi && memo(c.Tipo)
                          ? QStringLiteral(",Separator=TRUE,Fit=1,SepWidth=0,Expression=TRUE")
                          : QStringLiteral(",Separator=TRUE,SepWidth=0,Expression=TRUE"))
                   + kSpazi + FormattazioneCampoLst(c, kDettagli) + kVirgolette;
        });
    };
    // Built once for every total column rather than per column.
    const QString fontTotali = testoFont(Opzioni.Font, true);
    m.marchi[QStringLiteral("TOTAL_COLUMNS")] = [&](Righe &r) {
        colonne(r, visibili, p.limite, [&](const CampoRisposta &c, qint64 w) {
            // A column without a total prints a quoted blank, so later totals stay under their own
            // columns.
            const QString testo = conTotali && totale(c.Codice) ? FormattazioneCampoLst(c, kTotali)
                                                                : QStringLiteral("\" \"");
            return inizioColonna(c, w) + QStringLiteral(",Separator=TRUE,SepWidth=0,Expression=TRUE,Font=")
                   + fontTotali + kSpazi + testo + kVirgolette;
        });
    };
    // The titles stand over the same columns as the values: a hidden field
    // has no title, or every later title would stand one column off.
    m.marchi[QStringLiteral("HEADER_COLUMNS")] = [&](Righe &r) {
        colonne(r, visibili, p.limite, [&](const CampoRisposta &c, qint64 w) {
            return QStringLiteral("  ,Width=") + QString::number(w)
                   + QStringLiteral(",Separator=TRUE,SepWidth=0,Expression=TRUE") + kSpazi + QLatin1Char('"')
                   + c.Nome + QLatin1Char('"') + kVirgolette;
        });
    };
    // Frames count all fields, hidden ones too, while columns count only visible ones; header
    // frames show only the visible fields but keep their indexes.
    m.marchi[QStringLiteral("DETAIL_FRAMES")] = [&](Righe &r) { cornici(r, tutti, false); };
    m.marchi[QStringLiteral("TOTAL_FRAMES")] = [&](Righe &r) { cornici(r, tutti, false); };
    m.marchi[QStringLiteral("HEADER_FRAMES")] = [&](Righe &r) { cornici(r, tutti, true); };
    return scrivi(QStringLiteral(":/output/ProgettoLst3Avanzato.txt"), m);
}

void ScriviFileLst(const QString &NomeFile, const QByteArray &Testo)
{
    const QString percorso = paths::toLocalPath(NomeFile);
    const QFileInfo info(percorso);
    const QString cartella = info.absolutePath();
    // Creates only the last folder level. EEXIST is accepted, covering a folder that appears
    // between the check and mkdir. Other failures throw with the folder and errno.
    if (!QFileInfo(cartella).isDir() && ::mkdir(QFile::encodeName(cartella).constData(), 0777) != 0 && errno != EEXIST)
        throw dbutil::FileError(sistema::frase(QStringLiteral("Impossibile creare la cartella"), cartella, errno));
    // Write failures surface as dbutil::FileError through file::comeErrore.
    file::comeErrore<dbutil::FileError>([&] { file::scriviIntero(percorso, Testo); });
}

} // namespace melvorn::output
