/*
 * Assembles one SELECT from rows of the query tool's field list, line by line into a QStringList.
 * Small scanners mark which characters lie outside quotes and find whole words there. These drive
 * the recognition of CALC, EXTRACT and aggregate calls and the XX. prefixing of bare field names.
 * Costruisci walks the rows in passes: select items, left-nested joins with their ON terms, WHERE
 * terms outside the runs of "P" joins, then GROUP BY. Termine turns one row's condition into an ON
 * or WHERE term, and the functions after Costruisci split a list into side-by-side queries and
 * join their statements.
 */
#include "query/CostruttoreSql.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/TextRoutines.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace melvorn::query {

namespace {

bool carattereNome(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Per character: true outside quoted text ('...') and quoted names ("...");
// a doubled quote inside belongs to what it stands in.
std::vector<bool> fuoriDaVirgolette(const QString &s)
{
    // The opening and closing quote characters are marked false too, and an unterminated quote
    // leaves every later character false.
    std::vector<bool> fuori(size_t(s.size()), true);
    QChar aperta;
    bool dentro = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!dentro) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                dentro = true;
                aperta = c;
                fuori[size_t(i)] = false;
            }
            continue;
        }
        fuori[size_t(i)] = false;
        // Only the quote that opened the run can close it; the other kind is plain content here.
        if (c != aperta)
            continue;
        // Example: in 'it''s' the doubled quote is consumed as one pair, so the run goes on to the
        // final quote.
        if (i + 1 < s.size() && s[i + 1] == aperta)
            fuori[size_t(++i)] = false;
        else
            dentro = false;
    }
    return fuori;
}

// Where the word stands in s as a whole word outside quotes, any letter case.
std::vector<qsizetype> posizioniParola(const QString &s, QLatin1StringView parola)
{
    const std::vector<bool> fuori = fuoriDaVirgolette(s);
    const qsizetype n = parola.size();
    std::vector<qsizetype> trovate;
    for (qsizetype i = 0; i + n <= s.size(); ++i) {
        // Only the first character of a match is checked against quotes. The characters before and
        // after must not be name characters, so CALC does not match inside CALCOLO or X_CALC.
        if (!fuori[size_t(i)] || (i > 0 && carattereNome(s[i - 1])))
            continue;
        if (QStringView(s).mid(i, n).compare(parola, Qt::CaseInsensitive) != 0)
            continue;
        if (i + n < s.size() && carattereNome(s[i + n]))
            continue;
        trovate.push_back(i);
    }
    return trovate;
}

bool contieneParola(const QString &s, QLatin1StringView parola) { return !posizioniParola(s, parola).empty(); }

bool calcOExtract(const QString &condizione)
{
    return contieneParola(condizione, QLatin1StringView("CALC")) || contieneParola(condizione, QLatin1StringView("EXTRACT"));
}

// The first "(SET)" (any case) outside quoted text becomes the quoted name
// of the field "Set" of the main table: the bare word is reserved. Inside a
// literal or a quoted name it is the user's text and stays.
QString sostituisciSet(QString e)
{
    const std::vector<bool> fuori = fuoriDaVirgolette(e);
    const QLatin1StringView set("(SET)");
    // Each hit inside quotes restarts the search one character later. The first hit outside quotes
    // is replaced and ends the loop.
    for (qsizetype p = e.indexOf(set, 0, Qt::CaseInsensitive); p >= 0; p = e.indexOf(set, p + 1, Qt::CaseInsensitive)) {
        if (fuori[size_t(p)]) {
            e.replace(p, set.size(), QStringLiteral("(XX.\"Set\")"));
            break;
        }
    }
    return e;
}

// A name as an unquoted identifier reads it, or between double quotes when
// it has lower-case letters or other characters (a field "Set").
QString identificatore(const QString &nome)
{
    // Only names made of upper-case letters, digits, _ and $, starting with a letter, stay bare;
    // every other name goes through db::NomeSQL.
    static const QRegularExpression regolare(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (regolare.match(nome).hasMatch())
        return nome;
    return db::NomeSQL(nome);
}

// An item less its final " AS name": an AS outside every bracket, not the
// one of a CAST inside it.
QString senzaAlias(const QString &voce)
{
    const std::vector<bool> fuori = fuoriDaVirgolette(voce);
    // profondita[i] is the bracket depth before character i, counting only brackets outside
    // quotes.
    std::vector<int> profondita(size_t(voce.size()) + 1, 0);
    for (qsizetype i = 0; i < voce.size(); ++i) {
        int p = profondita[size_t(i)];
        if (fuori[size_t(i)] && voce[i] == QLatin1Char('('))
            ++p;
        else if (fuori[size_t(i)] && voce[i] == QLatin1Char(')'))
            --p;
        profondita[size_t(i) + 1] = p;
    }
    qsizetype alias = -1;
    // The last AS at depth 0 wins. Example: "CAST(X AS INTEGER) AS N" skips the AS at depth 1 and
    // yields "CAST(X AS INTEGER)".
    for (qsizetype as : posizioniParola(voce, QLatin1StringView("AS")))
        if (profondita[size_t(as)] == 0)
            alias = as;
    return (alias < 0 ? voce : voce.left(alias)).trimmed();
}

} // namespace

int TipoCampoDaKind(db::FieldKind kind)
{
    switch (kind) {
    case db::FieldKind::Unknown: return tipo::Sconosciuto;
    case db::FieldKind::String: return tipo::Stringa;
    case db::FieldKind::SmallInt: return tipo::Smallint;
    case db::FieldKind::Integer: return tipo::Intero;
    case db::FieldKind::LargeInt: return tipo::Largeint;
    case db::FieldKind::Float: return tipo::Float;
    case db::FieldKind::Bcd: return tipo::Bcd;
    case db::FieldKind::Date: return tipo::Data;
    case db::FieldKind::Time: return tipo::Ora;
    case db::FieldKind::DateTime: return tipo::DataOra;
    case db::FieldKind::Memo: return tipo::Memo;
    case db::FieldKind::Blob: return tipo::Blob;
    case db::FieldKind::Boolean: return tipo::Booleano;
    }
    // Reached only for a value outside the listed enumerators.
    return tipo::Sconosciuto;
}

bool TipoNumerico(int Tipo)
{
    // Bcd and Valuta are not counted as numeric here.
    return Tipo == tipo::Smallint || Tipo == tipo::Intero || Tipo == tipo::Word || Tipo == tipo::Float
        || Tipo == tipo::Largeint;
}

// The alias is a letter: a field of the main table named ".X" or "\".X" has none.
bool NomeQualificato(const QString &Nome)
{
    // Example: "A.CODICE" is qualified; ".X" and "AB.X" are not.
    return Nome.size() > 1 && Nome[1] == QLatin1Char('.') && Nome[0].isLetter();
}

QString RiferimentoCampo(const QString &Nome)
{
    // The alias and point are kept as written and only the rest goes through identificatore; an
    // unqualified name gets the main table's alias.
    if (NomeQualificato(Nome))
        return Nome.left(2) + identificatore(Nome.mid(2));
    return QStringLiteral("XX.") + identificatore(Nome);
}

QString EstraiCalc(const QString &Condizione)
{
    const std::vector<qsizetype> calc = posizioniParola(Condizione, QLatin1StringView("CALC"));
    if (calc.empty())
        return {};
    const std::vector<bool> fuori = fuoriDaVirgolette(Condizione);
    QString espressione;
    int profondita = 0;
    // Starts right after the first CALC. Depth counts brackets outside quotes, and the first ")"
    // that would go below zero ends the text without being copied. Example: "(CALC SUM(A) AS T)"
    // gives " SUM(A) AS T", leading blank included. With no closing bracket, the rest of the
    // condition is taken.
    for (qsizetype i = calc.front() + 4; i < Condizione.size(); ++i) {
        const QChar c = Condizione[i];
        if (fuori[size_t(i)]) {
            if (c == QLatin1Char('('))
                ++profondita;
            else if (c == QLatin1Char(')') && --profondita < 0)
                break;
        }
        espressione += c;
    }
    return espressione;
}

QString EstraiExtract(const QString &Condizione)
{
    // The whole condition is upper-cased, quoted text included, and becomes the select item.
    return contieneParola(Condizione, QLatin1StringView("EXTRACT")) ? Condizione.toUpper() : QString();
}

bool TestGroupBy(const QString &Espressione)
{
    static const std::array<QLatin1StringView, 6> aggregati{
        QLatin1StringView("SUM"), QLatin1StringView("COUNT"), QLatin1StringView("MIN"),
        QLatin1StringView("MAX"), QLatin1StringView("AVG"), QLatin1StringView("SUMNOGROUP")};
    for (QLatin1StringView parola : aggregati) {
        // "SUMNOGROUP(" is not also taken as SUM, because the N after SUM is a name character.
        for (qsizetype p : posizioniParola(Espressione, parola)) {
            qsizetype i = p + parola.size();
            // Blanks between the word and the bracket are allowed, so "COUNT (*)" counts.
            while (i < Espressione.size() && Espressione[i].isSpace())
                ++i;
            if (i < Espressione.size() && Espressione[i] == QLatin1Char('('))
                return true;
        }
    }
    return false;
}

QString PrefissaNome(const QString &Testo, const QString &Nome)
{
    if (Nome.isEmpty())
        return Testo;
    const std::vector<bool> fuori = fuoriDaVirgolette(Testo);
    QString out;
    out.reserve(Testo.size() + 8);
    QString parolaPrecedente; // the last name met, upper case; cleared by anything but blanks
    qsizetype i = 0;
    while (i < Testo.size()) {
        const QChar c = Testo[i];
        // Quoted characters and punctuation are copied unchanged. Any non-blank among them breaks
        // the link to a preceding AS.
        if (!fuori[size_t(i)] || !carattereNome(c)) {
            if (!c.isSpace())
                parolaPrecedente.clear();
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < Testo.size() && fuori[size_t(j)] && carattereNome(Testo[j]))
            ++j;
        const QString parola = Testo.mid(i, j - i);
        // A point right before or after the word means it is already qualified or is itself an
        // alias.
        const bool qualificata = (i > 0 && Testo[i - 1] == QLatin1Char('.'))
            || (j < Testo.size() && Testo[j] == QLatin1Char('.'));
        // Example with Nome PREZZO: "(PREZZO*2 AS PREZZO)" becomes "(XX.PREZZO*2 AS PREZZO)". The
        // comparison is case-sensitive, so prezzo stays bare.
        if (parola == Nome && !qualificata && parolaPrecedente != QLatin1String("AS"))
            out += QStringLiteral("XX.");
        out += parola;
        parolaPrecedente = parola.toUpper();
        i = j;
    }
    return out;
}

QString CondizioneContiene(const QString &Nome, const QString &Valore, const InfoCampo &Info)
{
    // Valore gets % on both sides before db::TestoSQL makes it a literal.
    const QString modello = db::TestoSQL(QLatin1Char('%') + Valore + QLatin1Char('%'));
    const QString campo = RiferimentoCampo(Nome);
    // Memo and blob fields are compared without a cast.
    if (Info.Tipo == tipo::Memo || Info.Tipo == tipo::Blob)
        return QStringLiteral("(UPPER(") + campo + QStringLiteral(") LIKE UPPER(") + modello + QStringLiteral("))");
    // A text longer than the cast would make the whole query fail.
    const int lunghezza = std::max(256, Info.Lunghezza);
    // Example: a declared length of 40 casts to CHARACTER(256), one of 1000 to CHARACTER(1000).
    return QStringLiteral("(UPPER (CAST(") + campo + QStringLiteral(" AS CHARACTER(%1)) ) LIKE UPPER(").arg(lunghezza)
        + modello + QStringLiteral("))");
}

QString TCostruttoreSql::Termine(const RigaCampo &Riga) const
{
    QString c = Riga.Condizione;
    // A condition that does not open with a bracket is a plain value for a contains-match, using
    // what m_cerca returns for the row's name.
    if (!c.startsWith(QLatin1Char('(')))
        return CondizioneContiene(Riga.Nome, c, m_cerca(Riga.Nome));
    // An expression already holding a point is taken as qualified and left unprefixed. Either way
    // it then goes through dbutil::ConvertiDateSQL.
    if (!c.contains(QLatin1Char('.')))
        c = PrefissaNome(c, Riga.Nome);
    return dbutil::ConvertiDateSQL(c);
}

StatementQuery TCostruttoreSql::Costruisci(const std::vector<RigaCampo> &Righe) const
{
    StatementQuery out;
    QStringList &sql = out.Righe;
    // Any header row means a join, which turns on the prefixing of bare names in CALC and EXTRACT
    // items.
    const bool conJoin = std::any_of(Righe.begin(), Righe.end(), [](const RigaCampo &r) { return mostra::Testata(r.Mostra); });

    // SELECT: shown fields, CALC and EXTRACT items, in list order.
    sql << QStringLiteral("SELECT");
    // inSospeso holds the last item until the next one arrives, so every select line but the last
    // gets a trailing comma.
    QString inSospeso;
    // contati counts shown fields and EXTRACT items; gruppo collects the GROUP BY candidates.
    int contati = 0;
    bool raggruppa = false;
    QStringList gruppo;
    auto aggiungi = [&](const QString &voce) {
        if (!inSospeso.isEmpty())
            sql << inSospeso + QLatin1Char(',');
        inSospeso = voce;
    };
    for (const RigaCampo &r : Righe) {
        if (mostra::Mostrata(r.Mostra)) {
            const QString voce = RiferimentoCampo(r.Nome);
            aggiungi(voce);
            gruppo << voce;
            ++contati;
        }
        // Only a field's condition is an expression: a link's names a field.
        if (!(r.Mostra == mostra::Nascosto || mostra::Mostrata(r.Mostra)))
            continue;
        QString e = EstraiCalc(r.Condizione);
        const QString maiuscolo = e.toUpper();
        // A CALC asking for SOMMAPROG or INTEROKVT only raises the matching mark. Its text is
        // dropped, and the condition is then tried as EXTRACT.
        if (maiuscolo.contains(QLatin1String("SOMMAPROG"))) {
            out.SommaProg = true;
            e.clear();
        } else if (maiuscolo.contains(QLatin1String("INTEROKVT"))) {
            out.Intero = true;
            e.clear();
        }
        bool extract = false;
        if (e.isEmpty()) {
            e = EstraiExtract(r.Condizione);
            extract = !e.isEmpty();
            if (extract)
                ++contati;
        }
        if (e.isEmpty())
            continue;
        const bool aggregato = TestGroupBy(e);
        raggruppa = raggruppa || aggregato;
        // Checked before sostituisciSet, which itself inserts a point and would otherwise keep
        // every (SET) expression from being prefixed.
        const bool puntato = e.contains(QLatin1Char('.'));
        e = sostituisciSet(e);
        // Beside a joined table a bare name could be ambiguous.
        if (conJoin && !puntato)
            e = PrefissaNome(e, r.Nome);
        aggiungi(e);
        // An EXTRACT item without an aggregate is grouped on without its alias.
        if (extract && !aggregato)
            gruppo << senzaAlias(e);
    }
    if (!inSospeso.isEmpty())
        sql << inSospeso;

    // FROM with the joins, nested from the left.
    sql << QStringLiteral("FROM ");
    // The main table with its alias XX; brackets are added around it as joins pile up.
    QStringList join{db::NomeSQL(m_tabella) + QStringLiteral(" XX ")};
    int joins = 0;
    const size_t n = Righe.size();
    for (size_t i = 0; i < n; ++i) {
        const RigaCampo &t = Righe[i];
        if (!mostra::Testata(t.Mostra))
            continue;
        ++joins;
        // Only a LEFT header whose condition is "P" takes the conditions of its run into ON. Any
        // other header puts its condition in front of the table name.
        const bool conCondizioni = t.Mostra == mostra::TestataLeft && t.Condizione == QLatin1String("P");
        // The table name is Nome less its last four characters, and the alias is Nome's last two
        // characters.
        const QString testa = (t.Mostra == mostra::TestataLeft ? QStringLiteral("LEFT JOIN ") : QStringLiteral("RIGHT JOIN "))
            + db::NomeSQL((conCondizioni ? QString() : t.Condizione) + t.Nome.left(t.Nome.size() - 4))
            + QLatin1Char(' ') + t.Nome.right(2);
        // Links first, then (for "P") the conditions of the join's own run of rows.
        QStringList collegamenti, condizioni;
        // The run is the rows right after the header that are links, hidden or of kind Mostrato;
        // any other kind ends it.
        for (size_t k = i + 1; k < n; ++k) {
            const RigaCampo &r = Righe[k];
            if (r.Mostra == mostra::Collegamento) {
                // A link's right side is taken as written when it holds a point, otherwise as a
                // field of the main table.
                collegamenti << RiferimentoCampo(r.Nome) + QLatin1Char('=')
                        + (r.Condizione.contains(QLatin1Char('.')) ? r.Condizione : RiferimentoCampo(r.Condizione));
            } else if (r.Mostra == mostra::Nascosto || r.Mostra == mostra::Mostrato) {
                // CALC and EXTRACT conditions are select items, not filters.
                if (conCondizioni && !r.Condizione.isEmpty() && !calcOExtract(r.Condizione))
                    condizioni << Termine(r);
            } else {
                break;
            }
        }
        const QStringList termini = collegamenti + condizioni;
        join << testa << QStringLiteral("ON ((") + termini.join(QStringLiteral(") AND (")) + QStringLiteral("))");
        // Example with two joins: the list is ["(T XX ", testa1, ON1 + ")", testa2, ON2]. Index
        // size-3 is the previous ON line, so the joins nest as ((T J1) J2) J3.
        if (joins > 1) {
            join.first().prepend(QLatin1Char('('));
            join[join.size() - 3] += QLatin1Char(')');
        }
    }
    sql << join;

    // WHERE: the conditions outside the runs of rows of "P" joins.
    std::vector<bool> inJoin(n, false);
    // Marks the rows of a "P" join's run by the same rule as the ON loop, so that their conditions
    // go to ON and not to WHERE; the header itself stays unmarked.
    bool corsa = false;
    for (size_t i = 0; i < n; ++i) {
        const int m = Righe[i].Mostra;
        if (m == mostra::TestataLeft && Righe[i].Condizione == QLatin1String("P")) {
            corsa = true;
            continue;
        }
        corsa = corsa && (m == mostra::Nascosto || m == mostra::Mostrato || m == mostra::Collegamento);
        inJoin[i] = corsa;
    }
    QStringList condizioni;
    for (size_t i = 0; i < n; ++i) {
        const RigaCampo &r = Righe[i];
        // Links, headers and separator rows never filter here, nor do empty, CALC or EXTRACT
        // conditions.
        if (inJoin[i] || !(r.Mostra == mostra::Nascosto || mostra::Mostrata(r.Mostra)) || r.Condizione.isEmpty()
            || calcOExtract(r.Condizione))
            continue;
        condizioni << Termine(r);
    }
    if (!condizioni.isEmpty()) {
        sql << QStringLiteral("WHERE ");
        // Every term but the last ends in ") and".
        for (qsizetype k = 0; k + 1 < condizioni.size(); ++k)
            sql << QLatin1Char('(') + condizioni[k] + QStringLiteral(") and");
        sql << QLatin1Char('(') + condizioni.last() + QLatin1Char(')');
    }

    // GROUP BY: every shown field and every EXTRACT item without aggregate.
    if (raggruppa && contati > 0 && !gruppo.isEmpty()) {
        // Grouping happens only when some item calls an aggregate.
        sql << QStringLiteral("GROUP BY");
        for (qsizetype k = 0; k < gruppo.size(); ++k)
            sql << gruppo[k] + (k + 1 < gruppo.size() ? QStringLiteral(",") : QString());
    }
    return out;
}

std::vector<Segmento> SegmentiAffiancati(const std::vector<RigaCampo> &Righe)
{
    std::vector<Segmento> segmenti;
    if (Righe.empty())
        return segmenti;
    // The first query starts at the first row, whatever its kind.
    int inizio = Righe.front().Numero;
    bool primo = true;
    for (size_t i = 0; i < Righe.size(); ++i) {
        const int m = Righe[i].Mostra;
        // The first query ends only at its lock row.
        if (!(m == mostra::Blocco || (m == mostra::Successiva && !primo)))
            continue;
        segmenti.push_back({inizio, Righe[i].Numero});
        size_t k = i + 1;
        // A header right after the end row is skipped, so the next query starts at the row after
        // it.
        if (k < Righe.size() && mostra::Testata(Righe[k].Mostra))
            ++k;
        // Rows after the last end row belong to no segment, and a list with no end row gives none.
        if (k >= Righe.size())
            break;
        inizio = Righe[k].Numero;
        primo = false;
        // The loop's increment then resumes at row k. Example: Numero 1 shown, 2 Blocco, 3 header,
        // 4 shown, 5 Successiva give segments {1,2} and {4,5}.
        i = k - 1;
    }
    return segmenti;
}

std::vector<RigaCampo> RigheTra(const std::vector<RigaCampo> &Righe, int Primo, int Ultimo)
{
    std::vector<RigaCampo> out;
    // The Numero bounds are inclusive and list order is kept; Primo greater than Ultimo gives no
    // rows.
    std::copy_if(Righe.begin(), Righe.end(), std::back_inserter(out),
                 [&](const RigaCampo &r) { return r.Numero >= Primo && r.Numero <= Ultimo; });
    return out;
}

QStringList UnisciSegmenti(const std::vector<QStringList> &Segmenti)
{
    QStringList out;
    for (size_t i = 0; i < Segmenti.size(); ++i) {
        // No UNION goes before the first statement, and an empty input gives an empty list.
        if (i > 0)
            out << QStringLiteral("UNION");
        out << Segmenti[i];
    }
    return out;
}

QStringList RigheMemo(const QStringList &Righe)
{
    QStringList out;
    out.reserve(Righe.size());
    // riga is a copy, so the input lines stay unchanged.
    for (QString riga : Righe)
        out << riga.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

} // namespace melvorn::query
