#pragma once

#include "platform/llengine/LlExpression.h"
#include "platform/stampa/RecordedPages.h"

#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// A list project as this engine prints it, read from the text of a project
// file of version 3 or 6. Lengths are millimetres.
namespace melvorn::ll {

struct FontUse
{
    int font = 0; // index into Project::fonts
    QRgb color = 0xff000000;
};

struct CellSpec
{
    double width = 0;
    int align = 0; // 0 left, 1 centre, 2 right
    bool wrap = false;
    Expression text;
    FontUse font;
    bool fill = false;
    QRgb fillColor = 0xffffffff;
    double padLeft = 1, padTop = 0.5, padRight = 1, padBottom = 0.5;
    bool lineLeft = false, lineTop = false, lineRight = false, lineBottom = false;
};

struct LineSpec
{
    std::vector<CellSpec> cells;
    Expression condition;
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
};

struct ListSpec
{
    QRectF rect;
    std::vector<LineSpec> header;
    std::vector<LineSpec> data;
};

struct ParagraphSpec
{
    Expression text;
    FontUse font;
    int align = 0;
    bool wrap = true;
};

struct TextSpec
{
    QRectF rect;
    std::vector<ParagraphSpec> paragraphs;
    Expression condition;
    int layer = 0;
    bool fill = false;
    QRgb fillColor = 0xffffffff;
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
};

struct Project
{
    int fileVersion = 0;
    QSizeF pageMm{210, 297};
    std::vector<stampa::FontSpec> fonts;
    std::map<int, Expression> layers; // by layer id: its condition
    std::optional<ListSpec> list;
    std::vector<TextSpec> texts; // in file order
};

struct ReadError
{
    int line = 0; // 0: the file as a whole
    QString message;

    // "riga N: message", or the message alone.
    QString text() const;
};

// Reads a project text (the file's bytes decoded from Windows-1252). The
// names its expressions use get their slots in the two symbol tables.
std::optional<Project> readProject(const QString &text, Symbols &fields, Symbols &variables, ReadError *error);

} // namespace melvorn::ll
