/*
 * Builds an employee's contract schedule from its twelve "hh:nn" texts and checks it. The
 * constructor turns each pair of texts into a turn of one of three kinds. It creates a kind only
 * when one of its turns has text, and keeps, per kind and turn, any text it could not read. Valida
 * then throws on the first failure among a missing Std day, a bad turn, overlapping turns, and
 * extended turns that do not stretch the ordinary ones.
 */
#include "attendance/OrariContratto.h"

#include "attendance/AttendanceError.h"

namespace melvorn::attendance {

namespace {

// Std 0, Ecc 1, FeEcc 2, in the enum's order.
size_t indice(TipoOrario tipo)
{
    return size_t(tipo);
}

// A text of only spaces counts as not set.
bool valorizzato(const QString &testo)
{
    return !testo.trimmed().isEmpty();
}

// Names of the kinds in "Orario Std.1 - ..." and in "Orari Std. sovrapposti".
QString nomeTurno(TipoOrario tipo)
{
    switch (tipo) {
    case TipoOrario::Std:
        return QStringLiteral("Std.");
    case TipoOrario::Ecc:
        return QStringLiteral("Ecc.");
    case TipoOrario::FeEcc:
        return QStringLiteral("Fe.Ecc.");
    }
    return {};
}

QString nomeGiorno(TipoOrario tipo)
{
    return tipo == TipoOrario::FeEcc ? QStringLiteral("Fe. Ecc.") : nomeTurno(tipo);
}

} // namespace

const TOrario *TOrarioGiorno::Orario(int Turno) const
{
    // at() throws std::out_of_range for any Turno other than 1 or 2; Turno 0 wraps to a huge index
    // and throws too.
    const auto &orario = m_orari.at(size_t(Turno - 1));
    return orario ? &*orario : nullptr;
}

void TOrarioGiorno::SetOrario(int Turno, std::optional<TOrario> Orario)
{
    m_orari.at(size_t(Turno - 1)) = Orario;
}

int TOrarioGiorno::TotaleMinuti() const
{
    int totale = 0;
    for (const auto &orario : m_orari)
        if (orario)
            totale += orario->DurataMinuti();
    return totale;
}

double TOrarioGiorno::TotaleOre() const
{
    return TotaleMinuti() / 60.0;
}

bool TOrarioGiorno::Sovrapposti() const
{
    // Touching turns count: turn 1 08:00-12:00 and turn 2 12:00-14:00 give 720 >= 720, so they
    // overlap.
    return m_orari[0] && m_orari[1] && m_orari[0]->Fine() >= m_orari[1]->Inizio();
}

TOrariContratto::TOrariContratto(const TestiContratto &t)
{
    caricaTurno(TipoOrario::Std, 1, t.IniStd1, t.FinStd1);
    caricaTurno(TipoOrario::Std, 2, t.IniStd2, t.FinStd2);
    // An extended turn may give only the earlier start or only the later
    // end; the other end is the ordinary one.
    if (valorizzato(t.IniEcc1) || valorizzato(t.FinEcc1))
        caricaTurno(TipoOrario::Ecc, 1, valorizzato(t.IniEcc1) ? t.IniEcc1 : t.IniStd1,
                    valorizzato(t.FinEcc1) ? t.FinEcc1 : t.FinStd1);
    if (valorizzato(t.IniEcc2) || valorizzato(t.FinEcc2))
        caricaTurno(TipoOrario::Ecc, 2, valorizzato(t.IniEcc2) ? t.IniEcc2 : t.IniStd2,
                    valorizzato(t.FinEcc2) ? t.FinEcc2 : t.FinStd2);
    caricaTurno(TipoOrario::FeEcc, 1, t.IniFeEcc1, t.FinFeEcc1);
    caricaTurno(TipoOrario::FeEcc, 2, t.IniFeEcc2, t.FinFeEcc2);
}

void TOrariContratto::caricaTurno(TipoOrario tipo, int turno, const QString &inizio, const QString &fine)
{
    // A turn with both texts blank is not stored, so a kind whose four texts are all blank stays
    // absent and Giorno returns nullptr for it.
    if (!valorizzato(inizio) && !valorizzato(fine))
        return;
    const std::optional<int> oraInizio = TOrario::OraDaTesto(inizio);
    const std::optional<int> oraFine = TOrario::OraDaTesto(fine);
    QString &errore = m_testiErrati[indice(tipo)][size_t(turno - 1)];
    // A bad end is recorded but the turn is still stored with 0 for that end, so Valida reaches
    // the turn and reports this text error.
    if (!oraInizio)
        errore = QStringLiteral("Ora di inizio non valida (%1)").arg(inizio.trimmed());
    else if (!oraFine)
        errore = QStringLiteral("Ora di fine non valida (%1)").arg(fine.trimmed());

    auto &giorno = m_giorni[indice(tipo)];
    if (!giorno)
        giorno.emplace();
    giorno->SetOrario(turno, TOrario(oraInizio.value_or(0), oraFine.value_or(0)));
}

const TOrarioGiorno *TOrariContratto::Giorno(TipoOrario Tipo) const
{
    const auto &giorno = m_giorni[indice(Tipo)];
    return giorno ? &*giorno : nullptr;
}

void TOrariContratto::Valida() const
{
    // This check also guarantees that the Std day exists for the Ecc comparison below.
    if (!Giorno(TipoOrario::Std))
        throw AttendanceError(QStringLiteral("Nessun orario Std. impostato"));

    for (TipoOrario tipo : {TipoOrario::Std, TipoOrario::Ecc, TipoOrario::FeEcc}) {
        const TOrarioGiorno *giorno = Giorno(tipo);
        if (!giorno)
            continue;
        for (int turno = 1; turno <= 2; ++turno) {
            const TOrario *orario = giorno->Orario(turno);
            if (!orario)
                continue;
            QString errore = m_testiErrati[indice(tipo)][size_t(turno - 1)];
            // Valido runs only when both texts were read, so a bad text is reported in its own
            // words.
            if (errore.isEmpty())
                orario->Valido(&errore);
            if (!errore.isEmpty())
                throw AttendanceError(QStringLiteral("Orario %1%2 - %3").arg(nomeTurno(tipo), QString::number(turno), errore));
        }
        if (giorno->Sovrapposti())
            throw AttendanceError(QStringLiteral("Orari %1 sovrapposti").arg(nomeGiorno(tipo)));
    }

    const TOrarioGiorno *ecc = Giorno(TipoOrario::Ecc);
    if (!ecc)
        return;
    const TOrarioGiorno *ordinario = Giorno(TipoOrario::Std);
    for (int turno = 1; turno <= 2; ++turno) {
        const TOrario *e = ecc->Orario(turno);
        const TOrario *s = ordinario->Orario(turno);
        if (!e || !s)
            continue;
        // Rejects an extension equal to or inside the ordinary turn, e.g. Std 08:00-12:00 with Ecc
        // 08:00-12:00 or 09:00-11:00.
        if (e->Inizio() >= s->Inizio() && e->Fine() <= s->Fine())
            throw AttendanceError(
                QStringLiteral("Orario Ecc.%1 non può coincidere o essere incluso nell'orario Std.%1").arg(turno));
        // Rejects an extension separated from the ordinary turn by at least a minute. With Std
        // 08:00-12:00, Ecc 12:01-13:00 gives 721 - 720 = 1 and fails, while Ecc 12:00-13:00 gives
        // 0 and passes.
        if (s->Inizio() - e->Fine() >= 1 || e->Inizio() - s->Fine() >= 1)
            throw AttendanceError(QStringLiteral("Orario Ecc.%1 non può discostarsi dall'orario Std.%1").arg(turno));
    }
}

} // namespace melvorn::attendance
