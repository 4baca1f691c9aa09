#pragma once
// Sweep and prune over X and Z: every body with a grid entry has a minimum
// and a maximum end on each axis, and each axis keeps one list of all ends
// sorted by key. The lists are re-sorted by insertion each tick, so small
// motions cost about one walk.

namespace SAP {

template <typename T> class Grid {
public:
    struct Axis;

    struct Node {
        Node *mHead; // previous
        Node *mTail; // next
        float mPosition;
        float mSort;
        Axis *mAxis;
        Node **mRoot;

        bool IsMin() const { return this == &mAxis->mMin; }
        T &GetOwner() const { return *mAxis->mGrid->mOwner; }
        void Unlink() {
            if (*mRoot == this)
                *mRoot = mTail;
            if (mHead)
                mHead->mTail = mTail;
            if (mTail)
                mTail->mHead = mHead;
            mHead = mTail = nullptr;
        }
        void InsertBefore(Node *at) {
            mTail = at;
            mHead = at->mHead;
            if (mHead)
                mHead->mTail = this;
            else
                *mRoot = this;
            at->mHead = this;
        }
        void InsertAfter(Node *at) {
            mHead = at;
            mTail = at->mTail;
            if (mTail)
                mTail->mHead = this;
            at->mTail = this;
        }
        // A new end goes before the ends of equal position.
        void InsertSorted() {
            Node *root = *mRoot;
            if (!root) {
                mHead = mTail = nullptr;
                *mRoot = this;
            } else if (root->mPosition < mPosition) {
                Node *n = root;
                while (n->mTail && n->mTail->mPosition < mPosition)
                    n = n->mTail;
                InsertAfter(n);
            } else {
                InsertBefore(root);
            }
        }
    };

    struct Axis {
        Node mMin;
        Node mMax;
        Grid *mGrid;

        void Init(Grid *grid, Node **root) {
            mGrid = grid;
            for (Node *n : {&mMin, &mMax}) {
                n->mHead = n->mTail = nullptr;
                n->mAxis = this;
                n->mRoot = root;
            }
        }
        void Place(float centre, float r) {
            mMin.mPosition = centre - r;
            mMax.mPosition = centre + r;
        }
    };

    Grid(T &owner, float x, float z, float r) : mOwner(&owner) {
        mX.Init(this, &mRootX);
        mZ.Init(this, &mRootZ);
        mX.Place(x, r);
        mZ.Place(z, r);
        for (Node *n : {&mX.mMin, &mX.mMax, &mZ.mMin, &mZ.mMax}) {
            n->mSort = n->mPosition;
            n->InsertSorted();
        }
    }
    ~Grid() {
        for (Node *n : {&mZ.mMax, &mZ.mMin, &mX.mMax, &mX.mMin})
            n->Unlink();
    }

    // One insertion pass over a list; equal keys never swap.
    static void Sort(Node **root) {
        for (Node *n = *root; n;) {
            Node *next = n->mTail;
            n->mSort = n->mPosition;
            if (n->mHead && n->mHead->mSort > n->mSort) {
                Node *at = n->mHead;
                while (at->mHead && at->mHead->mSort > n->mSort)
                    at = at->mHead;
                n->Unlink();
                n->InsertBefore(at);
            } else if (n->mTail && n->mTail->mSort < n->mSort) {
                Node *at = n->mTail;
                while (at->mTail && at->mTail->mSort < n->mSort)
                    at = at->mTail;
                n->Unlink();
                n->InsertAfter(at);
            }
            n = next;
        }
    }

    Axis mX;
    Axis mZ;
    T *mOwner;

    static constinit inline Node *mRootX = nullptr;
    static constinit inline Node *mRootZ = nullptr;
};

} // namespace SAP
