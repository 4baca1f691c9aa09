/*
 * Multiplies, transposes and inverts 4x4 matrices, carries vectors through them and turns
 * rotations into quaternions. The matrix functions work on local float copies made by Load and
 * write their result only after the last read of the inputs, so out may be the same object as an
 * input. There are two inverses: a cheaper one for affine matrices, built on a 3x3 determinant,
 * and a general one built on 4x4 cofactors. No state is kept between calls.
 */
#include "Nokra/bMatrix.hpp"

#include <cmath>
#include <cstring>

namespace {

struct Rows {
    // Indexed as e[row][column]; e[3] holds the translation.
    float e[4][4];
};

Rows Load(const bMatrix4 *m) {
    Rows r;
    std::memcpy(r.e, m, sizeof(r.e));
    return r;
}

void Store(bMatrix4 *m, const Rows &r) {
    std::memcpy(static_cast<void *>(m), r.e, sizeof(r.e));
}

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Minor of the 4x4 without row r and column c.
float Minor(const Rows &m, int r, int c) {
    float s[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) {
            continue;
        }
        for (int j = 0; j < 4; ++j) {
            if (j != c) {
                s[n++] = m.e[i][j];
            }
        }
    }
    return Det3(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
}

} // namespace

void bMulMatrix(bMatrix4 *out, const bMatrix4 *a, const bMatrix4 *b) {
    Rows ra = Load(a);
    Rows rb = Load(b);
    Rows r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of b is weighted through the rows of a, so b acts first; swapping the
            // arguments changes the result.
            r.e[i][j] = rb.e[i][0] * ra.e[0][j] + rb.e[i][1] * ra.e[1][j] + rb.e[i][2] * ra.e[2][j] +
                        rb.e[i][3] * ra.e[3][j];
        }
    }
    Store(out, r);
}

void bMulMatrix(bVector4 *out, const bMatrix4 *m, const bVector4 *v) {
    Rows r = Load(m);
    float in[4] = {v->x, v->y, v->z, v->w};
    float o[4];
    for (int j = 0; j < 4; ++j) {
        o[j] = in[0] * r.e[0][j] + in[1] * r.e[1][j] + in[2] * r.e[2][j] + in[3] * r.e[3][j];
    }
    *out = bVector4(o[0], o[1], o[2], o[3]);
}

void bMulMatrix(bVector3 *out, const bMatrix4 *m, const bVector3 *v) {
    Rows r = Load(m);
    float in[3] = {v->x, v->y, v->z};
    float o[3];
    for (int j = 0; j < 3; ++j) {
        // Row 3 is added unscaled because w counts as 1. The fourth column is not read, so there
        // is no perspective divide.
        o[j] = in[0] * r.e[0][j] + in[1] * r.e[1][j] + in[2] * r.e[2][j] + r.e[3][j];
    }
    out->x = o[0];
    out->y = o[1];
    out->z = o[2];
}

void bRotateVector(bVector3 *out, const bMatrix4 *m, const bVector3 *v) {
    Rows r = Load(m);
    float in[3] = {v->x, v->y, v->z};
    float o[3];
    for (int j = 0; j < 3; ++j) {
        // Any scale held in the three rows is applied too; the length is kept only for a pure
        // rotation.
        o[j] = in[0] * r.e[0][j] + in[1] * r.e[1][j] + in[2] * r.e[2][j];
    }
    out->x = o[0];
    out->y = o[1];
    out->z = o[2];
}

void bTransposeMatrix(bMatrix4 *out, const bMatrix4 *m) {
    Rows s = Load(m);
    Rows r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.e[i][j] = s.e[j][i];
        }
    }
    Store(out, r);
}

void bInvertMatrix(bMatrix4 *out, const bMatrix4 *m) {
    Rows s = Load(m);
    float(&a)[4][4] = s.e;
    // Only the upper 3x3 decides whether the matrix can be inverted; its determinant must not be
    // zero.
    float det = Det3(a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]);
    float inv = 1.0f / det;
    Rows r;
    r.e[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.e[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.e[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.e[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    r.e[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.e[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.e[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.e[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.e[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    for (int j = 0; j < 3; ++j) {
        // Needs the finished 3x3 inverse above, since the new translation is the old one negated
        // and passed through it. With a uniform scale of 2 and translation (6, 0, 0), the inverse
        // scales by 0.5 and translates by (-3, 0, 0).
        r.e[3][j] = -(a[3][0] * r.e[0][j] + a[3][1] * r.e[1][j] + a[3][2] * r.e[2][j]);
    }
    r.e[0][3] = 0.0f;
    r.e[1][3] = 0.0f;
    r.e[2][3] = 0.0f;
    r.e[3][3] = 1.0f;
    Store(out, r);
}

float fDeterminant(const bMatrix4 *m) {
    Rows s = Load(m);
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) {
        float term = s.e[0][c] * Minor(s, 0, c);
        // Expansion along row 0 with signs +, -, +, -.
        det += (c & 1) ? -term : term;
    }
    return det;
}

// Uses all sixteen entries, so it also suits matrices whose fourth column is not (0, 0, 0, 1). The
// determinant must not be zero.
void fInvertMatrix(bMatrix4 *out, const bMatrix4 *m) {
    Rows s = Load(m);
    float inv = 1.0f / fDeterminant(m);
    Rows r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row and column are swapped on purpose: the inverse is the transposed cofactor matrix
            // over the determinant, so entry [0][1] comes from the minor without row 1 and column
            // 0.
            float cof = Minor(s, j, i);
            r.e[i][j] = (((i + j) & 1) ? -cof : cof) * inv;
        }
    }
    Store(out, r);
}

void bezier_basis(bMatrix4 *out, const bMatrix4 *m) {
    // Rows stand for t cubed, t squared, t and 1. At t = 1 the columns sum to (0, 0, 0, 1), which
    // selects the last control point.
    static const bMatrix4 basis = {bVector4(-1.0f, 3.0f, -3.0f, 1.0f), bVector4(3.0f, -6.0f, 3.0f, 0.0f),
                                   bVector4(-3.0f, 3.0f, 0.0f, 0.0f), bVector4(1.0f, 0.0f, 0.0f, 0.0f)};
    // bMulMatrix applies its second matrix first, so this order gives basis * m.
    bMulMatrix(out, m, &basis);
}

void bRowsToQuaternion(const float (&m)[4][4], float (&q)[4]) {
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        // For a rotation this root is twice w: the identity has trace 3, giving r = 2 and w = 1.
        float r = std::sqrt(trace + 1.0f);
        float r2 = 2.0f * r;
        q[0] = (m[1][2] - m[2][1]) / r2;
        q[1] = (m[2][0] - m[0][2]) / r2;
        q[2] = (m[0][1] - m[1][0]) / r2;
        q[3] = r / 2.0f;
        return;
    }
    // With w small or zero, start from the largest diagonal entry instead, which keeps the root
    // below at 1 or more. A half turn about x has diagonal (1, -1, -1), so i = 0, r = 2 and q[0] =
    // 1.
    int i = 0;
    if (m[1][1] > m[0][0]) {
        i = 1;
    }
    if (m[2][2] > m[i][i]) {
        i = 2;
    }
    // j and k follow i in cyclic order, which keeps the sign of q[3] right for each choice of i.
    int j = (i + 1) % 3;
    int k = (j + 1) % 3;
    float r = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    float s2 = r != 0.0f ? 1.0f / (2.0f * r) : 0.0f;
    q[i] = r / 2.0f;
    q[j] = (m[i][j] + m[j][i]) * s2;
    q[k] = (m[i][k] + m[k][i]) * s2;
    q[3] = (m[j][k] - m[k][j]) * s2;
}

void bMatrixToQuaternion(bQuaternion *q, const bMatrix4 *mat) {
    Rows s = Load(mat);
    float out[4];
    bRowsToQuaternion(s.e, out);
    *q = bQuaternion(out[0], out[1], out[2], out[3]);
}
