#pragma once
// Cubic spline over four control rows, Bezier or Catmull-Rom.

#include "UMath/UMath.hpp"
#include "UTL/UTLVector.hpp"

#include <cstddef>

// int: a type read as a number is checked as this type.
enum SplineType : int {
    kSpline_Bezier = 0,
    kSpline_CatMulRom = 1,
    kSpline_Count = 2,
    kSpline_Invalid = 2,
};

// Points come from the small-block allocator.
class SplinePointList : public UTL::Vector<UMath::Vector4, 16> {
public:
    SplinePointList() {}
    ~SplinePointList() override;

protected:
    UMath::Vector4 *AllocVectorSpace(size_type count, size_type alignment) override;
    void FreeVectorSpace(UMath::Vector4 *buffer, size_type count) override;
};

class USpline {
public:
    USpline();

    void *operator new(std::size_t size);
    void operator delete(void *p, std::size_t size);

    // p0, p1 and p2 are the first rows and p3 the last control point. Only
    // while the point list holds fewer than two points.
    void BuildSplineEx(const UMath::Vector3 &p0, const UMath::Vector3 &p1, const UMath::Vector3 &p3,
                       const UMath::Vector3 &p2);

    static const UMath::Matrix4 &GetBasisMatrix(SplineType type);
    static const UMath::Matrix4 &GetTangentBasisMatrix(SplineType type);
    static const UMath::Matrix4 &Get2ndBasisMatrix(SplineType type);

    void EvaluateSpline(float t, UMath::Vector4 &out) const;
    void EvaluateDerivative(float t, UMath::Vector4 &out) const;
    void Evaluate2ndDerivative(float t, UMath::Vector4 &out) const;
    void EvaluateTangent(float t, UMath::Vector4 &out) const;
    float EvaluateCurvatureXZ(float t) const;
    // The unit tangent and the x-z curvature at t, from one derivative.
    float EvaluateTangentAndCurvatureXZ(float t, UMath::Vector4 &tangent) const;

    void ClearSplinePtList() { fSplinePtList.clear(); }
    bool AddToSplinePtList(const UMath::Vector4 &p) { return fSplinePtList.push_back(p); }
    int GetPointListSize() const { return static_cast<int>(fSplinePtList.size()); }
    SplineType GetType() const { return fSplineType; }

    UMath::Matrix4 fSplineMat;
    UMath::Vector4 fLookAt[2];
    SplineType fSplineType;
    SplinePointList fSplinePtList;

private:
    void Evaluate(const UMath::Matrix4 &basis, float t, UMath::Vector4 &out) const;
};
