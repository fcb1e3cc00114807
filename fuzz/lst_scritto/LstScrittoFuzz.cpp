// The list projects our print writes (FileVersion 6 for a grid, 3 for a
// query answer), read back by the list print engine.
//
// Input: a first byte of options (version, orientation, page numbers,
// truncated texts, last column forced, header alignment), then UTF-8
// pieces separated by bytes 0x01: for a grid the two headings, then pairs
// of field name and column title; for an answer pairs of field name and
// title, the next byte of each pair giving its kind and code.
//
// Properties: whatever the names and titles, the project reads; its header
// cells show the titles as typed (line breaks as blanks, characters outside
// the code page as '?'), its body cells the fields' contents, and the
// headings stand on the page as typed.

#include "Applicazione.h"
#include "FuzzCheck.h"

#include "output/DescrizioneRisposta.h"
#include "output/ProgettoLst3.h"
#include "output/ProgettoLst6.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlProject.h"

namespace ll = melvorn::ll;
namespace out = melvorn::output;

namespace {

// As the page shows a typed text: one line, in the code page.
QString comeStampato(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return melvorn::win1252::decode(melvorn::win1252::encode(t));
}

// A field as the select names it: the engine's names are plain words
// (letters, digits, '_', '$', '.'), as unquoted identifiers are; True and
// False are its constants.
QString nomeCampo(const QString &s)
{
    QString n;
    for (QChar c : s)
        if ((c.isLetterOrNumber() && melvorn::win1252::canEncode(c)) || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.'))
            n += c;
    if (n.isEmpty() || !n.front().isLetter() || n.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || n.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        n.prepend(QLatin1Char('F'));
    return n;
}

struct Lettura
{
    ll::Symbols campi, variabili;
    std::optional<ll::Project> progetto;
};

void leggi(const QByteArray &testo, Lettura &l)
{
    ll::ReadError errore;
    l.progetto = ll::readProject(melvorn::win1252::decode(testo), l.campi, l.variabili, &errore);
    if (!l.progetto)
        fprintf(stderr, "unreadable: %s\n", qPrintable(errore.text()));
    FUZZ_CHECK(l.progetto && l.progetto->list);
}

QString testo(const ll::Expression &e, const Lettura &l)
{
    const ll::EvalContext ctx{&l.campi, &l.variabili, 1, QStringLiteral("1")};
    return e.text(ctx);
}

void griglia(uint8_t opzioni, const QStringList &pezzi)
{
    out::OpzioniLst o;
    o.Pagina = opzioni & 2 ? out::OrientamentoPagina::Orizzontale : out::OrientamentoPagina::Verticale;
    o.NumeraPagine = opzioni & 4;
    o.TroncaTesti = opzioni & 8;
    o.ForzaUltimaColonna = opzioni & 16;
    o.AllineamentoIntestazione = (opzioni >> 5) & 1;
    o.Intestazione1 = pezzi.value(0);
    o.Intestazione2 = pezzi.value(1);
    std::vector<out::RigaAspettoLst> righe;
    for (qsizetype i = 2; i + 1 < pezzi.size() && righe.size() < 40; i += 2)
        righe.push_back({nomeCampo(pezzi[i]), pezzi[i + 1], 40});
    const std::vector<int> larghezze = out::LarghezzeStampate(righe, o);
    Lettura l;
    leggi(out::ScriviLst(o, righe, larghezze), l);
    const ll::ListSpec &lista = *l.progetto->list;
    FUZZ_CHECK(lista.header.size() == 1 && lista.data.size() == 1);
    FUZZ_CHECK(lista.header[0].cells.size() == larghezze.size() && lista.data[0].cells.size() == larghezze.size());
    for (size_t k = 0; k < larghezze.size(); ++k) {
        FUZZ_CHECK(testo(lista.header[0].cells[k].text, l) == comeStampato(righe[k].NomeColonna));
        l.campi.define(comeStampato(righe[k].NomeCampo), QStringLiteral("valore %1").arg(k), 0);
    }
    for (size_t k = 0; k < larghezze.size(); ++k)
        FUZZ_CHECK(testo(lista.data[0].cells[k].text, l) == l.campi.value(l.campi.slot(comeStampato(righe[k].NomeCampo)))->display());
    QStringList scritti;
    for (const ll::TextSpec &t : l.progetto->texts)
        for (const ll::ParagraphSpec &p : t.paragraphs)
            scritti << testo(p.text, l);
    for (const QString &intestazione : {o.Intestazione1, o.Intestazione2})
        if (!scritti.contains(comeStampato(intestazione)))
            fprintf(stderr, "heading [%s] not among [%s]\n", qPrintable(intestazione), qPrintable(scritti.join(QLatin1Char('|'))));
    for (const QString &intestazione : {o.Intestazione1, o.Intestazione2})
        FUZZ_CHECK(scritti.contains(comeStampato(intestazione)));
}

void risposta(uint8_t opzioni, const QStringList &pezzi)
{
    static const melvorn::db::FieldKind tipi[] = {melvorn::db::FieldKind::String, melvorn::db::FieldKind::Integer,
                                                  melvorn::db::FieldKind::Bcd, melvorn::db::FieldKind::Float,
                                                  melvorn::db::FieldKind::Date, melvorn::db::FieldKind::Memo};
    out::DescrizioneRisposta r;
    for (qsizetype i = 0; i + 1 < pezzi.size() && r.Campi.size() < 40; i += 2) {
        const QString nome = nomeCampo(pezzi[i]);
        const uint8_t scelta = nome.isEmpty() ? 0 : uint8_t(nome.back().unicode());
        out::CampoRisposta c;
        c.Nome = nome;
        c.Etichetta = pezzi[i + 1];
        c.Tipo = tipi[scelta % std::size(tipi)];
        c.Larghezza = scelta % 13;
        c.Visibile = scelta % 5 != 0;
        c.Posizione = int(r.Campi.size());
        c.Codice = (scelta >> 3) % 3 * 10 + (scelta >> 5) % 3;
        c.Decimali = scelta % 7;
        r.Campi.push_back(c);
    }
    out::OpzioniLstAvanzato o;
    o.Orientamento = opzioni & 2 ? out::OrientamentoPagina::Orizzontale : out::OrientamentoPagina::Verticale;
    o.NumeraPagine = opzioni & 4;
    o.MemoEstesi = opzioni & 8;
    Lettura l;
    leggi(out::TestoLstAvanzato(r, o), l);
    const ll::ListSpec &lista = *l.progetto->list;
    FUZZ_CHECK(!lista.header.empty() && !lista.data.empty());
    std::vector<const out::CampoRisposta *> visibili;
    for (const out::CampoRisposta &c : r.Campi)
        if (c.Visibile)
            visibili.push_back(&c);
    const auto &titoli = lista.header[0].cells;
    const auto &valori = lista.data[0].cells;
    FUZZ_CHECK(titoli.size() == valori.size() && titoli.size() <= visibili.size());
    for (size_t k = 0; k < titoli.size(); ++k) {
        FUZZ_CHECK(testo(titoli[k].text, l) == comeStampato(visibili[k]->Nome));
        if (melvorn::db::isNumericKind(visibili[k]->Tipo))
            continue;
        l.campi.define(comeStampato(visibili[k]->Nome), QStringLiteral("valore %1").arg(k), 0);
        FUZZ_CHECK(testo(valori[k].text, l) == QStringLiteral("valore %1").arg(k));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    melvorn::fuzz::avviaApplicazione();
    const QStringList pezzi =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split(QChar(1));
    if (data[0] & 1)
        risposta(data[0], pezzi);
    else
        griglia(data[0], pezzi);
    return 0;
}
