#include "output/ProgettoLst6.h"

#include "platform/Win1252.h"

#include <QFile>

#include <array>
#include <stdexcept>

namespace melvorn::output {

namespace {

// The keys of the project template (ProgettoLst6.txt). COLUMNS_BODY and
// COLUMNS_HEADER stand alone on a line: it becomes the COLUMN block once
// per printed column. The block is the same for both lines of the table
// but for ALIGN and TEXT (the bare field name, or the caption in quotes).
enum Chiave : int {
    N, XSIZE, YSIZE, ORIENTATION, DEFAULTSIZE6, TABLE_LINKTEST, TABLE_WIDTH, TABLE_HEIGHT,
    HEADING_LINKTEST, HEADING_WIDTH, HEAD_ALIGN, HEAD_LINEWRAP, HEAD1, HEAD2,
    PAGENO_LINKTEST, PAGENO_CONDITION, PAGENO_LEFT, PAGENO_TOP,
    WIDTH, ALIGN, LINEWRAP, FONTSIZE, TEXT, COLUMNS_BODY, COLUMNS_HEADER,
    NUMERO_CHIAVI
};

constexpr std::array<const char *, NUMERO_CHIAVI> kNomi = {
    "N", "XSIZE", "YSIZE", "ORIENTATION", "DEFAULTSIZE6", "TABLE_LINKTEST", "TABLE_WIDTH", "TABLE_HEIGHT",
    "HEADING_LINKTEST", "HEADING_WIDTH", "HEAD_ALIGN", "HEAD_LINEWRAP", "HEAD1", "HEAD2",
    "PAGENO_LINKTEST", "PAGENO_CONDITION", "PAGENO_LEFT", "PAGENO_TOP",
    "WIDTH", "ALIGN", "LINEWRAP", "FONTSIZE", "TEXT", "COLUMNS_BODY", "COLUMNS_HEADER"};

// What differs between the two orientations.
struct Pagina
{
    int larghezzaMm;
    const char *xSize, *ySize, *orientation, *defaultSize6;
    const char *tableLinkTest, *tableWidth, *tableHeight, *headerAlign;
    const char *headingLinkTest, *headingWidth;
    const char *pagenoLinkTest, *pagenoLeft, *pagenoTop;
};

constexpr Pagina kVerticale{195,      "210000",  "296900", "1",      "(0,0,195000,257600)",
                            "-27934", "195000",  "257600", "1",      "-13081",
                            "194900", "-29119",  "125300", "282500"};
constexpr Pagina kOrizzontale{282,      "296900",  "210000", "2",      "(0,0,282600,173200)",
                              "-17025", "282600",  "173200", "0",      "-21085",
                              "282500", "-19101",  "213300", "197500"};

const Pagina &pagina(OrientamentoPagina o) { return o == OrientamentoPagina::Verticale ? kVerticale : kOrizzontale; }

// A piece of the compiled template: text as it stands, or a key.
struct Pezzo
{
    QString testo;
    int chiave = -1;
};

struct Modello
{
    std::vector<Pezzo> progetto;
    std::vector<Pezzo> colonna;
    qsizetype lunghezzaProgetto = 0;
    qsizetype lunghezzaColonna = 0;
};

void aggiungiTesto(std::vector<Pezzo> &pezzi, QStringView testo)
{
    if (testo.isEmpty())
        return;
    if (!pezzi.empty() && pezzi.back().chiave < 0)
        pezzi.back().testo += testo;
    else
        pezzi.push_back({testo.toString(), -1});
}

int chiave(QStringView nome)
{
    for (int i = 0; i < NUMERO_CHIAVI; ++i)
        if (nome == QLatin1String(kNomi[size_t(i)]))
            return i;
    throw std::logic_error("ProgettoLst6.txt: unknown key {{" + nome.toString().toStdString() + "}}");
}

// One line of the template, with its CR LF.
void compilaRiga(std::vector<Pezzo> &pezzi, QStringView riga)
{
    for (int k : {COLUMNS_BODY, COLUMNS_HEADER}) {
        if (riga == QLatin1String("{{") + QLatin1String(kNomi[size_t(k)]) + QLatin1String("}}")) {
            pezzi.push_back({{}, k});
            return;
        }
    }
    qsizetype da = 0;
    for (;;) {
        const qsizetype apre = riga.indexOf(QLatin1String("{{"), da);
        if (apre < 0)
            break;
        const qsizetype chiude = riga.indexOf(QLatin1String("}}"), apre + 2);
        if (chiude < 0)
            throw std::logic_error("ProgettoLst6.txt: unclosed key");
        aggiungiTesto(pezzi, riga.mid(da, apre - da));
        pezzi.push_back({{}, chiave(riga.mid(apre + 2, chiude - apre - 2))});
        da = chiude + 2;
    }
    aggiungiTesto(pezzi, riga.mid(da));
    aggiungiTesto(pezzi, u"\r\n");
}

qsizetype lunghezza(const std::vector<Pezzo> &pezzi)
{
    qsizetype n = 0;
    for (const Pezzo &p : pezzi)
        n += p.testo.size() + (p.chiave < 0 ? 0 : 8);
    return n;
}

Modello compila()
{
    QFile file(QStringLiteral(":/output/ProgettoLst6.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the resource ProgettoLst6.txt is missing");
    QString testo = QString::fromUtf8(file.readAll());
    testo.remove(QLatin1Char('\r'));
    Modello m;
    bool inColonna = false;
    const QList<QStringView> righe = QStringView(testo).split(u'\n');
    // The text ends with a line break: the last piece is empty.
    for (qsizetype i = 0; i + 1 < righe.size(); ++i) {
        const QStringView riga = righe[i];
        if (riga == u"{{#COLUMN}}")
            inColonna = true;
        else if (riga == u"{{/COLUMN}}")
            inColonna = false;
        else
            compilaRiga(inColonna ? m.colonna : m.progetto, riga);
    }
    m.lunghezzaProgetto = lunghezza(m.progetto);
    m.lunghezzaColonna = lunghezza(m.colonna);
    return m;
}

const Modello &modello()
{
    static const Modello m = compila();
    return m;
}

// A line break inside a value would end the line of the file early.
QString suUnaRiga(const QString &valore)
{
    QString out = valore;
    for (QChar &c : out)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

// A typed text as an expression that gives it back: runs without a double
// quote between double quotes, runs of double quotes between single ones,
// joined by "+" in a balanced tree, so that no text reads as an expression
// of its own (a title Lordo" + "netto printed Lordonetto) and no number of
// quotes nests deeper than the engine reads.
QString unisci(const QStringList &pezzi, qsizetype da, qsizetype a)
{
    if (a - da == 1)
        return pezzi[da];
    const qsizetype mezzo = (da + a) / 2;
    return QLatin1Char('(') + unisci(pezzi, da, mezzo) + QStringLiteral(" + ") + unisci(pezzi, mezzo, a)
        + QLatin1Char(')');
}

QString espressioneTesto(const QString &valore)
{
    const QString testo = suUnaRiga(valore);
    QStringList pezzi;
    qsizetype i = 0;
    while (i < testo.size()) {
        const bool virgolette = testo[i] == QLatin1Char('"');
        qsizetype j = i;
        while (j < testo.size() && (testo[j] == QLatin1Char('"')) == virgolette)
            ++j;
        const QChar q = virgolette ? QLatin1Char('\'') : QLatin1Char('"');
        pezzi << q + testo.mid(i, j - i) + q;
        i = j;
    }
    return pezzi.isEmpty() ? QStringLiteral("\"\"") : unisci(pezzi, 0, pezzi.size());
}

QString numero(qint64 n) { return QString::number(n); }

} // namespace

int LarghezzaPaginaMm(OrientamentoPagina Pagina) { return pagina(Pagina).larghezzaMm; }

int LarghezzaMm(double Larghezza)
{
    if (!(Larghezza > 0))
        return 0;
    const qint64 pixel = Larghezza >= 2147483647.0 ? 2147483647 : qRound64(Larghezza);
    // pixel / 3.7795 = pixel * 2000 / 7559, to the nearest: no whole pixel
    // count lies on a half, so integer division is exact.
    return int((pixel * 4000 + 7559) / 15118);
}

std::vector<int> LarghezzeStampate(const std::vector<RigaAspettoLst> &Righe, const OpzioniLst &Opzioni)
{
    const int pagina = LarghezzaPaginaMm(Opzioni.Pagina);
    std::vector<int> larghezze;
    qint64 usata = 0;
    for (const RigaAspettoLst &r : Righe) {
        const int w = LarghezzaMm(r.Larghezza);
        if (usata + w <= pagina) {
            larghezze.push_back(w);
            usata += w;
            continue;
        }
        if (Opzioni.ForzaUltimaColonna)
            larghezze.push_back(w);
        break;
    }
    if (Opzioni.ForzaUltimaColonna && !larghezze.empty()) {
        qint64 prima = 0;
        for (size_t k = 0; k + 1 < larghezze.size(); ++k)
            prima += larghezze[k];
        larghezze.back() = int(pagina - prima);
    }
    return larghezze;
}

QByteArray ScriviLst(const OpzioniLst &Opzioni, const std::vector<RigaAspettoLst> &Righe,
                     const std::vector<int> &Larghezze)
{
    const Modello &m = modello();
    const Pagina &p = pagina(Opzioni.Pagina);
    const size_t n = std::min(Larghezze.size(), Righe.size());

    std::array<QString, NUMERO_CHIAVI> v;
    v[N] = numero(qint64(n));
    v[XSIZE] = QLatin1String(p.xSize);
    v[YSIZE] = QLatin1String(p.ySize);
    v[ORIENTATION] = QLatin1String(p.orientation);
    v[DEFAULTSIZE6] = QLatin1String(p.defaultSize6);
    v[TABLE_LINKTEST] = QLatin1String(p.tableLinkTest);
    v[TABLE_WIDTH] = QLatin1String(p.tableWidth);
    v[TABLE_HEIGHT] = QLatin1String(p.tableHeight);
    v[HEADING_LINKTEST] = QLatin1String(p.headingLinkTest);
    v[HEADING_WIDTH] = QLatin1String(p.headingWidth);
    v[HEAD_ALIGN] = numero(Opzioni.AllineamentoIntestazione);
    v[HEAD_LINEWRAP] = QLatin1String(Opzioni.TroncaTesti ? "0" : "1");
    v[HEAD1] = espressioneTesto(Opzioni.Intestazione1);
    v[HEAD2] = espressioneTesto(Opzioni.Intestazione2);
    v[PAGENO_LINKTEST] = QLatin1String(p.pagenoLinkTest);
    v[PAGENO_CONDITION] = QLatin1String(Opzioni.NumeraPagine ? "True" : "False");
    v[PAGENO_LEFT] = QLatin1String(p.pagenoLeft);
    v[PAGENO_TOP] = QLatin1String(p.pagenoTop);
    v[FONTSIZE] = numero(Opzioni.DimensioneFont);

    // The text of a wide table runs to a few hundred kilobytes: the buffer
    // is kept from one run to the next rather than mapped and unmapped by
    // the allocator every time.
    thread_local QString testo;
    testo.resize(0);
    testo.reserve(m.lunghezzaProgetto + qsizetype(2 * n) * (m.lunghezzaColonna + 64));
    auto scrivi = [&](const std::vector<Pezzo> &pezzi, auto &&colonne) {
        for (const Pezzo &pz : pezzi) {
            if (pz.chiave < 0)
                testo += pz.testo;
            else if (pz.chiave == COLUMNS_BODY || pz.chiave == COLUMNS_HEADER)
                colonne(pz.chiave == COLUMNS_HEADER);
            else
                testo += v[size_t(pz.chiave)];
        }
    };
    auto nessuna = [](bool) {};
    scrivi(m.progetto, [&](bool testata) {
        v[ALIGN] = QLatin1String(testata ? p.headerAlign : "0");
        for (size_t k = 0; k < n; ++k) {
            const bool ultima = k + 1 == n;
            v[WIDTH] = numero(qint64(Larghezze[k]) * 1000);
            v[LINEWRAP] = QLatin1String(Opzioni.TroncaTesti || (Opzioni.ForzaUltimaColonna && ultima) ? "0" : "1");
            v[TEXT] = testata ? espressioneTesto(Righe[k].NomeColonna)
                              : suUnaRiga(Righe[k].NomeCampo);
            scrivi(m.colonna, nessuna);
        }
    });
    return win1252::encode(testo);
}

} // namespace melvorn::output
