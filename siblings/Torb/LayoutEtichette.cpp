/*
 * Turns an INI label layout into a LayoutEtichette and then turns the rows of a select into
 * printed pages. LeggiLayout works in a fixed order: it rejects control characters, then unknown
 * sections, then missing sections, reads [Pagina] and [Etichette], checks that the grid fits on
 * the sheet, and then reads each [ElementoN] through leggiElemento and checks that it fits on the
 * label. Sezione pairs the IniFile with a section name and reports each fault as an Italian
 * message naming its line. TORB_VERIFICA stops at the first such message. Impagina fills a grid of
 * colonne × righe labels per page with one label per row, caching images by file and box size.
 */
#include "LayoutEtichette.h"

#include "DatiStampa.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QHash>
#include <QImageReader>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace torb {

namespace stampa = melvorn::stampa;
using melvorn::IniFile;

namespace {

const QString kPagina = QStringLiteral("Pagina");
// Impagina uses this to limit an image to the pixels its box needs at this resolution; for
// example, a 25.4 mm box allows 600 pixels.
constexpr double kDpiMassimi = 600;
const QString kEtichette = QStringLiteral("Etichette");
// Beyond any sheet or font a label printer takes; they keep the sums of a
// layout's sizes finite.
constexpr double kMassimoMm = 10000;
constexpr double kMassimoPunti = 10000;

// Reads one section's keys, naming the line of whatever it cannot read.
class Sezione
{
public:
    // Holds a reference to the IniFile, so a Sezione must not outlive it; LeggiLayout passes
    // temporaries that last only for the call.
    Sezione(const IniFile &ini, const QString &nome) : m_ini(ini), m_nome(nome) {}

    bool ha(const QString &chiave) const { return m_ini.hasKey(m_nome, chiave); }
    QString testo(const QString &chiave) const { return m_ini.readString(m_nome, chiave); }

    // A length in millimetres; at least `minimo`, above it when `stretto`.
    std::optional<QString> mm(const QString &chiave, double &valore, double minimo, bool stretto,
                              std::optional<double> predefinito = std::nullopt) const
    {
        // With stretto and minimo 0, a value of 0 is rejected and 0.1 is accepted; the upper bound
        // is always kMassimoMm.
        return decimale(chiave, valore, {minimo, stretto, kMassimoMm, QStringLiteral("una misura"), QStringLiteral("mm")},
                        predefinito);
    }

    // A font size in points, above zero.
    std::optional<QString> punti(const QString &chiave, double &valore, double predefinito) const
    {
        return decimale(chiave, valore,
                        {0, true, kMassimoPunti, QStringLiteral("una dimensione del carattere"), QStringLiteral("punti")},
                        predefinito);
    }

    // Has no default: a missing key is always an error. For example, Colonne=0 against the range 1
    // to 100 gives "deve essere un numero intero da 1 a 100".
    std::optional<QString> intero(const QString &chiave, int &valore, int minimo, int massimo) const
    {
        if (!ha(chiave))
            return manca(chiave);
        bool ok = false;
        valore = testo(chiave).toInt(&ok);
        if (!ok || valore < minimo || valore > massimo)
            return QStringLiteral("Riga %1: %2=%3 deve essere un numero intero da %4 a %5")
                .arg(riga(chiave))
                .arg(chiave, testo(chiave))
                .arg(minimo)
                .arg(massimo);
        return std::nullopt;
    }

    int riga(const QString &chiave) const { return m_ini.keyLineNumber(m_nome, chiave); }
    int riga() const { return m_ini.sectionLineNumber(m_nome); }

    // Names the section's line, because a missing key has no line of its own.
    std::optional<QString> manca(const QString &chiave) const
    {
        return QStringLiteral("Riga %1: nella sezione [%2] manca %3").arg(riga()).arg(m_nome, chiave);
    }

    // A key the section does not know is most likely a misspelt one.
    std::optional<QString> soloChiavi(const QStringList &note) const
    {
        // Returns at the first unknown key in the order keys() gives. Known names are matched
        // without regard to case.
        for (const QString &chiave : m_ini.keys(m_nome))
            if (!note.contains(chiave, Qt::CaseInsensitive))
                return QStringLiteral("Riga %1: la sezione [%2] non prevede la chiave %3")
                    .arg(riga(chiave))
                    .arg(m_nome, chiave);
        return std::nullopt;
    }

    const QString &nome() const { return m_nome; }

private:
    // What a decimal key admits, as its message states it.
    struct Intervallo
    {
        double minimo = 0;
        bool stretto = false; // above `minimo`, not equal to it
        double massimo = 0;
        QString cosa, unita;
    };

    // A decimal with "," or "." before the decimals, within `ammessi`; the
    // message states the range in the key's unit.
    std::optional<QString> decimale(const QString &chiave, double &valore, const Intervallo &ammessi,
                                    std::optional<double> predefinito) const
    {
        // A missing key takes the default when one is given; otherwise it is reported as missing.
        if (!ha(chiave)) {
            if (predefinito) {
                valore = *predefinito;
                return std::nullopt;
            }
            return manca(chiave);
        }
        QString t = testo(chiave);
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        valore = t.toDouble(&ok);
        if (ok && std::isfinite(valore) && valore <= ammessi.massimo
            && (ammessi.stretto ? valore > ammessi.minimo : valore >= ammessi.minimo))
            return std::nullopt;
        // For a strict millimetre key with minimum 0, the range reads "maggiore di 0 e al massimo
        // 10000 mm".
        const QString intervallo =
            ammessi.stretto ? QStringLiteral("maggiore di %1 e al massimo %2 %3") : QStringLiteral("da %1 a %2 %3");
        // Quotes the text as written, before the comma was replaced.
        return QStringLiteral("Riga %1: %2=%3 non è %4 valida: deve essere %5")
            .arg(riga(chiave))
            .arg(chiave, testo(chiave), ammessi.cosa,
                 intervallo.arg(QString::number(ammessi.minimo), QString::number(ammessi.massimo), ammessi.unita));
    }

    const IniFile &m_ini;
    QString m_nome;
};

// Returns the reason from the enclosing reader when a step fails.
#define TORB_VERIFICA(passo)                                                                                           \
    if (std::optional<QString> errore_ = (passo))                                                                      \
    return errore_

// Fills e only from the keys that are present, so e must start in its default state. Tipo is read
// first because it decides which keys are allowed.
std::optional<QString> leggiElemento(const Sezione &s, LayoutEtichette::Elemento &e)
{
    if (!s.ha(QStringLiteral("Tipo")))
        return s.manca(QStringLiteral("Tipo"));
    const QString tipo = s.testo(QStringLiteral("Tipo"));
    if (tipo.compare(QLatin1String("Immagine"), Qt::CaseInsensitive) == 0)
        e.immagine = true;
    else if (tipo.compare(QLatin1String("Testo"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Riga %1: Tipo=%2 non è previsto (Immagine oppure Testo)")
            .arg(s.riga(QStringLiteral("Tipo")))
            .arg(tipo);
    // An image element admits only its position, its size and Colonna, so Testo or Carattere in an
    // image section is reported as an unknown key.
    TORB_VERIFICA(s.soloChiavi(e.immagine ? QStringList{QStringLiteral("Tipo"), QStringLiteral("Colonna"),
                                                        QStringLiteral("Sinistra"), QStringLiteral("Alto"),
                                                        QStringLiteral("Larghezza"), QStringLiteral("Altezza")}
                                          : QStringList{QStringLiteral("Tipo"), QStringLiteral("Colonna"),
                                                        QStringLiteral("Testo"), QStringLiteral("Sinistra"),
                                                        QStringLiteral("Alto"), QStringLiteral("Larghezza"),
                                                        QStringLiteral("Altezza"), QStringLiteral("Carattere"),
                                                        QStringLiteral("Dimensione"), QStringLiteral("Grassetto"),
                                                        QStringLiteral("Allineamento")}));
    double x = 0, y = 0, w = 0, h = 0;
    TORB_VERIFICA(s.mm(QStringLiteral("Sinistra"), x, 0, false));
    TORB_VERIFICA(s.mm(QStringLiteral("Alto"), y, 0, false));
    // The position may be 0, but the width and height must be above 0.
    TORB_VERIFICA(s.mm(QStringLiteral("Larghezza"), w, 0, true));
    TORB_VERIFICA(s.mm(QStringLiteral("Altezza"), h, 0, true));
    e.mm = QRectF(x, y, w, h);
    e.colonna = s.testo(QStringLiteral("Colonna"));
    e.testo = s.testo(QStringLiteral("Testo"));
    // haColonna separates a missing Colonna key from one present with an empty value.
    const bool haColonna = s.ha(QStringLiteral("Colonna"));
    // An image needs a column, because its file path comes from the row.
    if (e.immagine && (!haColonna || e.colonna.isEmpty()))
        return s.manca(QStringLiteral("Colonna"));
    if (!e.immagine) {
        // Requires exactly one of Colonna and Testo: having both, or neither, gives the same
        // boolean and is rejected.
        if (haColonna == s.ha(QStringLiteral("Testo")))
            return QStringLiteral("Riga %1: l'elemento [%2] deve avere Colonna oppure Testo")
                .arg(s.riga())
                .arg(s.nome());
        // An empty colonna means literal text in Colonne and Impagina, so an empty Colonna= would
        // quietly change the item's meaning.
        if (haColonna && e.colonna.isEmpty())
            return QStringLiteral("Riga %1: Colonna vuota").arg(s.riga(QStringLiteral("Colonna")));
        // An empty Carattere keeps the default family of stampa::Carattere.
        if (s.ha(QStringLiteral("Carattere")) && !s.testo(QStringLiteral("Carattere")).isEmpty())
            e.carattere.famiglia = s.testo(QStringLiteral("Carattere"));
        double punti = 10;
        // A missing Dimensione gives 10 points; a present one must be above 0 and at most
        // kMassimoPunti.
        TORB_VERIFICA(s.punti(QStringLiteral("Dimensione"), punti, 10.0));
        e.carattere.punti = punti;
        if (s.ha(QStringLiteral("Grassetto"))) {
            const QString g = s.testo(QStringLiteral("Grassetto"));
            // Only the exact texts "0" and "1" are accepted, so "true" is rejected.
            if (g != QLatin1String("0") && g != QLatin1String("1"))
                return QStringLiteral("Riga %1: Grassetto=%2 deve essere 0 oppure 1")
                    .arg(s.riga(QStringLiteral("Grassetto")))
                    .arg(g);
            e.carattere.grassetto = g == QLatin1String("1");
        }
        if (s.ha(QStringLiteral("Allineamento"))) {
            const QString a = s.testo(QStringLiteral("Allineamento"));
            const std::pair<const char *, Qt::Alignment> allineamenti[] = {
                {"Sinistra", Qt::AlignLeft}, {"Centro", Qt::AlignHCenter}, {"Destra", Qt::AlignRight}};
            bool trovato = false;
            for (const auto &[nome, valore] : allineamenti) {
                if (a.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) {
                    // The horizontal choice is combined with vertical centring, as in the field's
                    // default.
                    e.allineamento = valore | Qt::AlignVCenter;
                    trovato = true;
                }
            }
            if (!trovato)
                return QStringLiteral("Riga %1: Allineamento=%2 non è previsto (Sinistra, Centro oppure Destra)")
                    .arg(s.riga(QStringLiteral("Allineamento")))
                    .arg(a);
        }
    }
    return std::nullopt;
}

// The image in the box, whole and centred, keeping its proportions.
QRectF adattata(const QRectF &box, const QSize &dimensione)
{
    // QSize::isEmpty is true when either side is 0 or less; the whole box is then returned
    // unchanged.
    if (dimensione.isEmpty())
        return box;
    // For example, a 40×20 mm box with a 200×200 pixel image scales to 20×20 and is shifted right
    // by (40 − 20) / 2 = 10.
    const QSizeF s = QSizeF(dimensione).scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2, s.width(),
                  s.height());
}

// The first line whose section, key or value holds a control character (a
// binary file read as text): named with the character, never quoted, as a
// message box would show it cut or garbled.
std::optional<QString> CarattereDiControllo(const IniFile &Ini)
{
    // Flags C0 controls other than tab, and DEL.
    auto primo = [](const QString &t) -> std::optional<char16_t> {
        for (const QChar c : t)
            if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
                return c.unicode();
        return std::nullopt;
    };
    // riga stays 0 until a character is found. tieni then keeps the smallest line number, because
    // sections and keys are visited in container order, not line order.
    int riga = 0;
    char16_t trovato = 0;
    auto tieni = [&](int r, std::optional<char16_t> c) {
        if (c && (riga == 0 || r < riga)) {
            riga = r;
            trovato = *c;
        }
    };
    for (const QString &sezione : Ini.sections()) {
        tieni(Ini.sectionLineNumber(sezione), primo(sezione));
        for (const QString &chiave : Ini.keys(sezione))
            tieni(Ini.keyLineNumber(sezione, chiave), primo(chiave + Ini.readString(sezione, chiave)));
    }
    if (riga == 0)
        return std::nullopt;
    // The code is padded to two uppercase hexadecimal digits; character 1, for example, prints as
    // 0x01.
    return QStringLiteral("Riga %1: contiene il carattere non stampabile 0x%2: il file non è un layout di testo")
        .arg(riga)
        .arg(QStringLiteral("%1").arg(int(trovato), 2, 16, QLatin1Char('0')).toUpper());
}

} // namespace

// Lists columns in order of first use, skips literal-text items, and keeps only one of any names
// that differ only in case.
QStringList LayoutEtichette::Colonne() const
{
    QStringList out;
    for (const Elemento &e : elementi)
        if (!e.colonna.isEmpty() && !out.contains(e.colonna, Qt::CaseInsensitive))
            out << e.colonna;
    return out;
}

std::optional<QString> LeggiLayout(const IniFile &Ini, LayoutEtichette &Layout)
{
    // Runs first, so that a binary file is reported as such rather than as an unknown section.
    if (std::optional<QString> errore = CarattereDiControllo(Ini))
        return errore;
    // Matches "Elemento" followed by one or more digits in any case, such as "elemento12"; a bare
    // "Elemento" is not matched.
    static const QRegularExpression elemento(QStringLiteral("^Elemento\\d+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const QString &nome : Ini.sections())
        if (nome.compare(kPagina, Qt::CaseInsensitive) != 0 && nome.compare(kEtichette, Qt::CaseInsensitive) != 0
            && !elemento.match(nome).hasMatch())
            return QStringLiteral("Riga %1: la sezione [%2] non è prevista").arg(Ini.sectionLineNumber(nome)).arg(nome);
    for (const QString &nome : {kPagina, kEtichette})
        if (!Ini.hasSection(nome))
            return QStringLiteral("Manca la sezione [%1]").arg(nome);

    const Sezione pagina(Ini, kPagina);
    // Checking the keys before reading the values reports a misspelt key as unknown instead of
    // reporting the correct key as missing.
    TORB_VERIFICA(pagina.soloChiavi({QStringLiteral("Larghezza"), QStringLiteral("Altezza")}));
    double pw = 0, ph = 0;
    TORB_VERIFICA(pagina.mm(QStringLiteral("Larghezza"), pw, 0, true));
    TORB_VERIFICA(pagina.mm(QStringLiteral("Altezza"), ph, 0, true));
    Layout.pagina = QSizeF(pw, ph);

    const Sezione etichette(Ini, kEtichette);
    TORB_VERIFICA(etichette.soloChiavi({QStringLiteral("Larghezza"), QStringLiteral("Altezza"),
                                        QStringLiteral("Colonne"), QStringLiteral("Righe"),
                                        QStringLiteral("MargineSinistro"), QStringLiteral("MargineSuperiore"),
                                        QStringLiteral("SpazioOrizzontale"), QStringLiteral("SpazioVerticale")}));
    double ew = 0, eh = 0;
    TORB_VERIFICA(etichette.mm(QStringLiteral("Larghezza"), ew, 0, true));
    TORB_VERIFICA(etichette.mm(QStringLiteral("Altezza"), eh, 0, true));
    Layout.etichetta = QSizeF(ew, eh);
    TORB_VERIFICA(etichette.intero(QStringLiteral("Colonne"), Layout.colonne, 1, 100));
    TORB_VERIFICA(etichette.intero(QStringLiteral("Righe"), Layout.righe, 1, 100));
    TORB_VERIFICA(etichette.mm(QStringLiteral("MargineSinistro"), Layout.margineSinistro, 0, false));
    TORB_VERIFICA(etichette.mm(QStringLiteral("MargineSuperiore"), Layout.margineSuperiore, 0, false));
    // The spacings default to 0; the margins have no default and must be present.
    TORB_VERIFICA(etichette.mm(QStringLiteral("SpazioOrizzontale"), Layout.spazioOrizzontale, 0, false, 0.0));
    TORB_VERIFICA(etichette.mm(QStringLiteral("SpazioVerticale"), Layout.spazioVerticale, 0, false, 0.0));
    // A small tolerance for sizes written with rounded decimals.
    constexpr double tolleranza = 0.05;
    // Only the left margin counts. For example, a 5 mm margin plus 4 columns of 48 mm plus 3 gaps
    // of 2 mm gives 203 mm, which fits a 210 mm page.
    const double larghezza = Layout.margineSinistro + Layout.colonne * ew + (Layout.colonne - 1) * Layout.spazioOrizzontale;
    if (larghezza > pw + tolleranza)
        return QStringLiteral("Riga %1: %2 etichette per riga con i margini occupano %3 mm, la pagina è larga %4 mm")
            .arg(etichette.riga(QStringLiteral("Colonne")))
            .arg(Layout.colonne)
            .arg(larghezza)
            .arg(pw);
    // The same sum is made for the rows, with the top margin and the vertical spacing.
    const double altezza = Layout.margineSuperiore + Layout.righe * eh + (Layout.righe - 1) * Layout.spazioVerticale;
    if (altezza > ph + tolleranza)
        return QStringLiteral("Riga %1: %2 righe di etichette con i margini occupano %3 mm, la pagina è alta %4 mm")
            .arg(etichette.riga(QStringLiteral("Righe")))
            .arg(Layout.righe)
            .arg(altezza)
            .arg(ph);

    // Without clearing, a second read into the same layout would append items. On any failure, the
    // fields set so far stay written.
    Layout.elementi.clear();
    // The order of the sections becomes the order of elementi, and so the order in which the items
    // are drawn on each label.
    for (const QString &nome : Ini.sections()) {
        if (!elemento.match(nome).hasMatch())
            continue;
        LayoutEtichette::Elemento e;
        TORB_VERIFICA(leggiElemento(Sezione(Ini, nome), e));
        // An item beyond its label would print over the next one, or off the sheet.
        if (e.mm.right() > ew + tolleranza || e.mm.bottom() > eh + tolleranza)
            return QStringLiteral("Riga %1: l'elemento [%2] esce dall'etichetta (%3 x %4 mm)")
                .arg(Ini.sectionLineNumber(nome))
                .arg(nome)
                .arg(ew)
                .arg(eh);
        Layout.elementi.push_back(std::move(e));
    }
    return std::nullopt;
}

// The layout is thrown away; only the message matters to the caller.
std::optional<QString> VerificaLayout(const QString &Testo)
{
    LayoutEtichette layout;
    return LeggiLayout(IniFile::fromText(Testo), layout);
}

stampa::Documento LayoutEtichette::Impagina(const RigheStampa &Righe, QStringList &ImmaginiIlleggibili) const
{
    // Resolved once rather than once per row. A column the select lacks also gives -1, so that
    // item falls back to its testo field.
    std::vector<int> indici;
    for (const Elemento &e : elementi)
        indici.push_back(e.colonna.isEmpty() ? -1 : Righe.Indice(e.colonna));

    // An image shared by several labels is read once for each box it fills.
    QHash<QString, QImage> immagini;
    // The key includes the box size because the scaling depends on it, so the same file in two box
    // sizes is read twice. Null results are cached too, so a file that fails is tried only once
    // per key.
    auto immagine = [&immagini](const QString &file, const QSizeF &boxMm) {
        const QString chiave = QStringLiteral("%1|%2x%3").arg(file).arg(boxMm.width()).arg(boxMm.height());
        auto it = immagini.find(chiave);
        if (it == immagini.end()) {
            QImageReader lettore(melvorn::paths::toLocalPath(file));
            // Applies the orientation stored in the image file before measuring or scaling.
            lettore.setAutoTransform(true);
            QImage letta = lettore.read();
            // No print needs more than the box at 600 dpi: a larger image is
            // scaled down, so that memory follows the labels, not the files.
            const QSize massimo(int(std::ceil(boxMm.width() / 25.4 * kDpiMassimi)),
                                int(std::ceil(boxMm.height() / 25.4 * kDpiMassimi)));
            if (!letta.isNull() && (letta.width() > massimo.width() || letta.height() > massimo.height()))
                letta = letta.scaled(massimo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The print engines take this format as it is; any other is
            // converted again for every label drawn.
            if (!letta.isNull() && letta.format() != QImage::Format_RGB32 && !letta.hasAlphaChannel())
                letta = letta.convertToFormat(QImage::Format_RGB32);
            it = immagini.insert(chiave, letta);
        }
        return *it;
    };

    stampa::Documento documento(pagina);
    // At least 1 after LeggiLayout, since colonne and righe are each 1 or more.
    const int perPagina = colonne * righe;
    stampa::Pagina *foglio = nullptr;
    for (size_t r = 0; r < Righe.righe.size(); ++r) {
        // With 4 columns and 10 rows, r = 41 gives position 1, which is column 1 of the first grid
        // row on the second page.
        const int posizione = int(r % size_t(perPagina));
        // r = 0 always starts a page, so foglio is set before it is used; a select with no rows
        // produces no pages.
        if (posizione == 0)
            foglio = &documento.nuovaPagina();
        const QPointF origine(margineSinistro + (posizione % colonne) * (etichetta.width() + spazioOrizzontale),
                              margineSuperiore + (posizione / colonne) * (etichetta.height() + spazioVerticale));
        const QStringList &riga = Righe.righe[r];
        for (size_t i = 0; i < elementi.size(); ++i) {
            const Elemento &e = elementi[i];
            const QRectF box = e.mm.translated(origine);
            // QStringList::value gives an empty string for an index beyond a short row.
            const QString valore = indici[i] < 0 ? e.testo : riga.value(indici[i]);
            if (!e.immagine) {
                foglio->testo(box, valore, e.carattere, e.allineamento);
                continue;
            }
            // An empty value skips reading and counts as unreadable, so an empty string can appear
            // in the list.
            const QImage img = valore.isEmpty() ? QImage() : immagine(valore, e.mm.size());
            if (img.isNull()) {
                foglio->rettangolo(box, 0.2, Qt::gray); // the place of an image that cannot be read
                // Each failing value is listed once, in order of first failure; the caller's list
                // is appended to, not cleared.
                if (!ImmaginiIlleggibili.contains(valore))
                    ImmaginiIlleggibili << valore;
            } else
                foglio->immagine(adattata(box, img.size()), img);
        }
    }
    return documento;
}

} // namespace torb
