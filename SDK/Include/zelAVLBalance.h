// Insertion rebalancing shared by the AVL trees of the library. A node type names its two child
// links and its balance state (0 even, 1 left subtree higher, 2 right subtree higher) through
// member pointers, so trees with different node layouts run the same rotations.
#pragma once

template <class N, N* N::*Left, N* N::*Right, int N::*Balance>
struct ZelAVLBalance
{
    // The right child rises; both end even (the right-right case of insertion).
    static void SingleRotateLeft(N*& node)
    {
        N* right = node->*Right;
        node->*Right = right->*Left;
        right->*Left = node;
        node->*Balance = 0;
        right->*Balance = 0;
        node = right;
    }

    // The left child rises; both end even (the left-left case).
    static void SingleRotateRight(N*& node)
    {
        N* left = node->*Left;
        node->*Left = left->*Right;
        left->*Right = node;
        node->*Balance = 0;
        left->*Balance = 0;
        node = left;
    }

    // The right child's left child rises (the right-left case).
    static void DoubleRotateLeft(N*& node)
    {
        N* right = node->*Right;
        N* middle = right->*Left;
        right->*Left = middle->*Right;
        node->*Right = middle->*Left;
        middle->*Left = node;
        middle->*Right = right;
        node->*Balance = middle->*Balance == 2 ? 1 : 0;
        right->*Balance = middle->*Balance == 1 ? 2 : 0;
        middle->*Balance = 0;
        node = middle;
    }

    // The left child's right child rises (the left-right case).
    static void DoubleRotateRight(N*& node)
    {
        N* left = node->*Left;
        N* middle = left->*Right;
        left->*Right = middle->*Left;
        node->*Left = middle->*Right;
        middle->*Left = left;
        middle->*Right = node;
        node->*Balance = middle->*Balance == 1 ? 2 : 0;
        left->*Balance = middle->*Balance == 2 ? 1 : 0;
        middle->*Balance = 0;
        node = middle;
    }

    // The left subtree of node grew past one level more than the right.
    static void RebalanceLeft(N*& node)
    {
        if ((node->*Left)->*Balance == 1)
            SingleRotateRight(node);
        else
            DoubleRotateRight(node);
    }

    // The right subtree of node grew past one level more than the left.
    static void RebalanceRight(N*& node)
    {
        if ((node->*Right)->*Balance == 2)
            SingleRotateLeft(node);
        else
            DoubleRotateLeft(node);
    }
};
