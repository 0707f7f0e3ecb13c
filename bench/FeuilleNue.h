#pragma once

// The bare freexl side of the workbook benchmarks: the first sheet of a workbook opened with freexl, its
// dimensions, and a cell's value as bare code reads it. Only the benchmarks that link freexl include it.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <freexl.h>

struct FeuilleNue {
    explicit FeuilleNue(const QByteArray& chemin) {
        if (freexl_open(chemin.constData(), &h) != FREEXL_OK) {
            h = nullptr;
            return;
        }
        freexl_select_active_worksheet(h, 0);
        freexl_worksheet_dimensions(h, &lignes, &colonnes);
    }
    ~FeuilleNue() {
        if (h)
            freexl_close(h);
    }
    FeuilleNue(const FeuilleNue&) = delete;
    FeuilleNue& operator=(const FeuilleNue&) = delete;

    bool ouverte() const { return h != nullptr; }
    // A number as a double, a text as a QString; nothing for an empty cell or another type.
    QVariant cellule(unsigned ligne, unsigned short colonne) const {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, ligne, colonne, &v) != FREEXL_OK)
            return {};
        switch (v.type) {
        case FREEXL_CELL_INT:
            return double(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return v.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return QString::fromUtf8(v.value.text_value);
        default:
            return {};
        }
    }

    const void* h = nullptr;
    unsigned lignes = 0;
    unsigned short colonnes = 0;
};
