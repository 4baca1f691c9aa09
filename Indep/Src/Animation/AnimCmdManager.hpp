#pragma once
// The command records a scene may own and hand on to its entities and
// controllers. Nothing of the scene runtime fills or reads them; deleting
// the manager deletes whatever parts are present.

#include "Nokra/bMatrix.hpp"

struct CAnimCmd {
    int mAnim = 0;
    int mType = 0;
    int mInput[3] = {};
    int mOutput[3] = {};
    int mInpTodo = 0;
    int mPID = 0;
};

struct CAnimCmdTree {
    ~CAnimCmdTree() { delete[] mCmdList; }
    CAnimCmd *mCmdList = nullptr;
    int mNum = 0;
    int mMaxNum = 0;
};

struct CAnimRdyBuffer {
    ~CAnimRdyBuffer() {
        delete[] mCmdID;
        delete[] mGrpNum;
        delete mCmdTree;
    }
    int *mCmdID = nullptr;
    int *mGrpNum = nullptr;
    CAnimCmdTree *mCmdTree = nullptr;
};

struct CAnimSqtList {
    ~CAnimSqtList() { delete[] mSqt; }
    float *mSqt = nullptr;
    int mNum = 0;
    int mMaxNum = 0;
};

struct CAnimGlobalMatrixList {
    ~CAnimGlobalMatrixList() { delete[] mMatrix; }
    bMatrix4 *mMatrix = nullptr;
    int mNum = 0;
    int mMaxNum = 0;
};

class CAnimCmdManager {
public:
    CAnimCmdManager() {}
    ~CAnimCmdManager() {
        delete mCmdTree;
        delete mRdyBuffer;
        delete mSqtList;
        delete mGlobalMatrixList;
        delete[] mLocalMatrices;
    }
    CAnimCmdManager(const CAnimCmdManager &) = delete;
    CAnimCmdManager &operator=(const CAnimCmdManager &) = delete;

    CAnimCmdTree *mCmdTree = nullptr;
    CAnimRdyBuffer *mRdyBuffer = nullptr;
    CAnimSqtList *mSqtList = nullptr;
    CAnimGlobalMatrixList *mGlobalMatrixList = nullptr;
    bMatrix4 *mLocalMatrices = nullptr;
};
