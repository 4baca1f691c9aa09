#pragma once
// Evenly spaced value tables and piecewise-linear graphs, and curves read
// from the attribute database (class table_data).

#include "Nokra/bVector.hpp"

class TableBase {
public:
    TableBase() : NumEntries(0), MinArg(0.0f), MaxArg(0.0f), IndexMultiplier(0.0f) {}
    TableBase(int entries, float minArg, float maxArg) : NumEntries(entries) { SetMinMax(minArg, maxArg); }

    // The multiplier turns an argument offset into an entry index. An empty
    // or reversed range reads the first entry everywhere rather than
    // dividing by zero or running backwards.
    void SetMinMax(float minArg, float maxArg) {
        MinArg = minArg;
        MaxArg = maxArg;
        IndexMultiplier = maxArg > minArg ? static_cast<float>(NumEntries - 1) / (maxArg - minArg) : 0.0f;
    }

    int NumEntries;
    float MinArg;
    float MaxArg;
    float IndexMultiplier;

protected:
    // The entry index and blend weight for x; false when x reads entry i alone.
    bool Locate(float x, int &i, float &frac) const;
};

class Table : public TableBase {
public:
    Table() : pTable(nullptr) {}
    Table(const float *table, int entries, float minArg, float maxArg)
        : TableBase(entries, minArg, maxArg), pTable(table) {}

    // Holds the end values outside the range; an empty table reads 0.
    float GetValue(float x) const;

    const float *pTable;
};

template <class T> class tTable : public TableBase {
public:
    tTable() : pTable(nullptr) {}
    tTable(const T *table, int entries, float minArg, float maxArg)
        : TableBase(entries, minArg, maxArg), pTable(table) {}

    // out = a * w + b * (1 - w)
    static void Blend(T *out, const T *a, const T *b, float w);

    // False (out untouched) for an empty table.
    bool GetValue(T &out, float x) const {
        if (NumEntries < 1 || !pTable)
            return false;
        int i;
        float frac;
        if (Locate(x, i, frac))
            Blend(&out, &pTable[i + 1], &pTable[i], frac);
        else
            out = pTable[i];
        return true;
    }

    const T *pTable;
};

template <> inline void tTable<float>::Blend(float *out, const float *a, const float *b, float w) {
    *out = *a * w + *b * (1.0f - w);
}

class Graph {
public:
    Graph() : Points(nullptr), NumPoints(0) {}
    Graph(const bVector2 *points, int count) : Points(points), NumPoints(count) {}

    float GetValue(float x) const;

    const bVector2 *Points;
    int NumPoints;
};

template <class T> class tGraph {
public:
    struct Point {
        float x;
        T y;
    };

    tGraph() : GraphData(nullptr), NumEntries(0) {}
    tGraph(const Point *points, int count) : GraphData(points), NumEntries(count) {}

    // out = a * w + b * (1 - w)
    static void Blend(T *out, const T *a, const T *b, float w);

    // False (out untouched) for an empty graph.
    bool GetValue(T &out, float x) const {
        if (NumEntries < 1 || !GraphData)
            return false;
        const Point *p = GraphData;
        const int n = NumEntries;
        if (n < 2 || x <= p[0].x) {
            out = p[0].y;
            return true;
        }
        if (x >= p[n - 1].x) {
            out = p[n - 1].y;
            return true;
        }
        for (int i = 0; i < n - 1; ++i) {
            if (p[i].x <= x && x < p[i + 1].x) {
                const float width = p[i + 1].x - p[i].x;
                const float w = width < 1e-6f ? 0.5f : (x - p[i].x) / width;
                Blend(&out, &p[i + 1].y, &p[i].y, w);
                return true;
            }
        }
        out = p[0].y;
        return true;
    }

    const Point *GraphData;
    int NumEntries;
};

template <> inline void tGraph<float>::Blend(float *out, const float *a, const float *b, float w) {
    *out = *a * w + *b * (1.0f - w);
}

// The curve of the table_data collection with that key at x; a missing
// collection reads 0.
float TableValue(float x, unsigned int collectionKey);

// A table_data collection read once, for callers that ask it every tick:
// the same answers as TableValue without the lookups.
struct TableData {
    static constexpr int kMaxValues = 100; // the class's room for values

    TableData();
    explicit TableData(unsigned int collectionKey);
    float GetValue(float x) const;

    int n;
    float argMin, argMax;
    float values[kMaxValues];
};
