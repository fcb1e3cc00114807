#pragma once

#include <QString>
#include <QtGlobal>

// Small text routines used across the system.
namespace melvorn::dbutil {

// Copies of Ch followed by S, Len characters in all; S unchanged when it
// already has Len characters or more (never cut).
QString RiempiASinistra(const QString &S, int Len, QChar Ch);
// S followed by copies of Ch up to Len characters; S unchanged when not shorter.
QString RiempiADestra(const QString &S, int Len, QChar Ch);
// S without its trailing blanks (code 32 only).
QString TogliSpaziFinali(const QString &S);
// S with every blank removed.
QString TogliSpazi(const QString &S);
// S with every CR and every LF replaced by one blank each.
QString ACapoInSpazi(const QString &S);

// The N-th field (from 1) of S, fields separated by Sep, with every blank
// removed; N = 0 gives S unchanged. Only the first character of a longer
// separator is skipped between fields, so callers use one character.
// Asking beyond the last field gives empty text.
QString EstraiCampo(const QString &S, quint8 N, const QString &Sep);

// Testo with every day-first date literal ('d/m/y', day and month of one or
// two characters, year of two or four) rewritten month-first ('m/d/y').
// Every literal that lies wholly inside the text is converted, also one at
// the very start or end of it.
QString ConvertiDateSQL(const QString &Testo);

// The digits of S in their order read as an integer; 0 when S has none (or
// too many to fit an int).
int CifreInIntero(const QString &S);

} // namespace melvorn::dbutil
