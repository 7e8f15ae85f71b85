/*
 * Packs the depth and channel count of a matrix element into one integer, and takes depth,
 * channels and byte size back out of it with masks and shifts. The masks derive from the channel
 * limit and the depth shift, so those two settle the layout. Matrix flags sit above the type bits,
 * so one word can carry both. The enumerations below mix plain codes, compared for equality, with
 * single-bit options that can be combined by OR.
 */
#pragma once
// Element type codes, flag layouts and basic enumerations shared by every domain of the library.


// Channel and depth limits and depth codes.
#define OV_CN_MAX 512
#define OV_CN_SHIFT 3
#define OV_DEPTH_MAX (1 << OV_CN_SHIFT)

#define OV_8U 0
#define OV_8S 1
#define OV_16U 2
#define OV_16S 3
#define OV_32S 4
#define OV_32F 5
#define OV_64F 6
// Depth codes are not ordered by size: this one is the highest, yet takes 2 bytes where OV_64F
// takes 8.
#define OV_16F 7

// Works as a mask because OV_DEPTH_MAX is a power of two. The eight depths fill all three bits, so
// a ninth would need a larger OV_CN_SHIFT, which moves the channel field of every type code.
#define OV_MAT_DEPTH_MASK (OV_DEPTH_MAX - 1)
#define OV_MAT_DEPTH(flags) ((flags) & OV_MAT_DEPTH_MASK)

// An element type code is the depth plus (channels - 1) shifted left by OV_CN_SHIFT.
#define OV_MAKETYPE(depth, cn) (OV_MAT_DEPTH(depth) + (((cn) - 1) << OV_CN_SHIFT))

// Channel counts must stay within 1 to OV_CN_MAX: 513 would set bit 12, outside the type mask, and
// read back as one channel.
#define OV_8UC1 OV_MAKETYPE(OV_8U, 1)
#define OV_8UC2 OV_MAKETYPE(OV_8U, 2)
#define OV_8UC3 OV_MAKETYPE(OV_8U, 3)
#define OV_8UC4 OV_MAKETYPE(OV_8U, 4)
#define OV_8SC1 OV_MAKETYPE(OV_8S, 1)
#define OV_8SC2 OV_MAKETYPE(OV_8S, 2)
#define OV_8SC3 OV_MAKETYPE(OV_8S, 3)
#define OV_8SC4 OV_MAKETYPE(OV_8S, 4)
#define OV_16UC1 OV_MAKETYPE(OV_16U, 1)
#define OV_16UC2 OV_MAKETYPE(OV_16U, 2)
#define OV_16UC3 OV_MAKETYPE(OV_16U, 3)
#define OV_16UC4 OV_MAKETYPE(OV_16U, 4)
#define OV_16SC1 OV_MAKETYPE(OV_16S, 1)
#define OV_16SC2 OV_MAKETYPE(OV_16S, 2)
#define OV_16SC3 OV_MAKETYPE(OV_16S, 3)
#define OV_16SC4 OV_MAKETYPE(OV_16S, 4)
#define OV_32SC1 OV_MAKETYPE(OV_32S, 1)
#define OV_32SC2 OV_MAKETYPE(OV_32S, 2)
#define OV_32SC3 OV_MAKETYPE(OV_32S, 3)
#define OV_32SC4 OV_MAKETYPE(OV_32S, 4)
#define OV_32FC1 OV_MAKETYPE(OV_32F, 1)
#define OV_32FC2 OV_MAKETYPE(OV_32F, 2)
#define OV_32FC3 OV_MAKETYPE(OV_32F, 3)
#define OV_32FC4 OV_MAKETYPE(OV_32F, 4)
#define OV_64FC1 OV_MAKETYPE(OV_64F, 1)
#define OV_64FC2 OV_MAKETYPE(OV_64F, 2)
#define OV_64FC3 OV_MAKETYPE(OV_64F, 3)
#define OV_64FC4 OV_MAKETYPE(OV_64F, 4)
#define OV_16FC1 OV_MAKETYPE(OV_16F, 1)
#define OV_16FC2 OV_MAKETYPE(OV_16F, 2)
#define OV_16FC3 OV_MAKETYPE(OV_16F, 3)
#define OV_16FC4 OV_MAKETYPE(OV_16F, 4)

// Flag word of an image matrix: type in bits 0-11, continuity bit 14, submatrix bit 15.
#define OV_MAT_CN_MASK ((OV_CN_MAX - 1) << OV_CN_SHIFT)
// The field holds channels minus one, so a zero field means one channel. For OV_32FC3, 5 + (2 <<
// 3) = 21, and (21 >> 3) + 1 = 3.
#define OV_MAT_CN(flags) ((((flags) & OV_MAT_CN_MASK) >> OV_CN_SHIFT) + 1)
#define OV_MAT_TYPE_MASK (OV_DEPTH_MAX * OV_CN_MAX - 1)
#define OV_MAT_TYPE(flags) ((flags) & OV_MAT_TYPE_MASK)
#define OV_MAT_CONT_FLAG_SHIFT 14
#define OV_MAT_CONT_FLAG (1 << OV_MAT_CONT_FLAG_SHIFT)
#define OV_SUBMAT_FLAG_SHIFT 15
#define OV_SUBMAT_FLAG (1 << OV_SUBMAT_FLAG_SHIFT)

// Bytes of one channel of depth d: the 4-bit field d of 0x28442211.
#define OV_ELEM_SIZE1(depth) ((0x28442211 >> (OV_MAT_DEPTH(depth) * 4)) & 15)
// OV_32FC3 gives 3 * 4 = 12 bytes; the argument may still carry matrix flags, since both factors
// mask it.
#define OV_ELEM_SIZE(type) (OV_MAT_CN(type) * OV_ELEM_SIZE1(type))

// Processor features that optimised code paths may test for.
#define OV_CPU_NONE 0
// Feature numbers are identifiers, not bits, so they cannot be combined by OR.
#define OV_CPU_MMX 1
#define OV_CPU_SSE 2
#define OV_CPU_SSE2 3
#define OV_CPU_SSE3 4
#define OV_CPU_SSSE3 5
#define OV_CPU_SSE4_1 6
#define OV_CPU_SSE4_2 7
#define OV_CPU_POPCNT 8
#define OV_CPU_FP16 9
#define OV_CPU_AVX 10
#define OV_CPU_AVX2 11
#define OV_CPU_FMA3 12
#define OV_CPU_AVX_512F 13
#define OV_CPU_AVX_512BW 14
#define OV_CPU_AVX_512CD 15
#define OV_CPU_AVX_512DQ 16
#define OV_CPU_AVX_512ER 17
#define OV_CPU_AVX_512IFMA512 18
// Shares 18 with the name above, so a switch cannot list both.
#define OV_CPU_AVX_512IFMA 18
#define OV_CPU_AVX_512PF 19
#define OV_CPU_AVX_512VBMI 20
#define OV_CPU_AVX_512VL 21
#define OV_CPU_AVX_512VBMI2 22
#define OV_CPU_AVX_512VNNI 23
#define OV_CPU_AVX_512BITALG 24
#define OV_CPU_AVX_512VPOPCNTDQ 25
#define OV_CPU_AVX_5124VNNIW 26
#define OV_CPU_AVX_5124FMAPS 27
#define OV_CPU_NEON 100
#define OV_CPU_MSA 150
#define OV_CPU_VSX 200
#define OV_CPU_VSX3 201
#define OV_CPU_RVV 210
#define OV_HARDWARE_MAX_FEATURE 256

#define OV_ENABLE_UNROLLED 1

// Answers of the hardware-acceleration layer.
#define OV_HAL_ERROR_OK 0
// Positive, unlike OV_HAL_ERROR_UNKNOWN, so a test for negative answers misses it.
#define OV_HAL_ERROR_NOT_IMPLEMENTED 1
#define OV_HAL_ERROR_UNKNOWN (-1)

#define OV_STRONG_ALIGNMENT 0
#define OV_FP16_TYPE 0
#define OV_MAX_DIM 32
#define OV_AUTOSTEP 0x7fffffff
#define OV_MALLOC_ALIGN 64
#define OV_CXX11 1
#define OV_CXX_MOVE_SEMANTICS 1
#define OV_CXX_STD_ARRAY 1

#define OVIX_PI 3.1415926535897932384626433832795
#define OVIX_2PI 6.283185307179586476925286766559
#define OVIX_LOG2 0.69314718055994530941723212145818
#define OVIX_PI_2 1.5707963267948966192313216916398
#define OVIX_PI_4 0.78539816339744830961566084648499

namespace ovix {

enum UsageFlags : int {
  kUsageDefault = 0,
};

enum DecompTypes : int {
  kDecompLU = 0,
  kDecompSVD = 1,
  kDecompEIG = 2,
  kDecompCholeshy = 3,
  kDecompQR = 4,
  // A separate bit above the method codes: 16 | 1 still yields kDecompSVD from the low bits.
  kDecompNormal = 16,
};

enum NormTypes : int {
  kNormInf = 1,
  kNormL1 = 2,
  kNormL2 = 4,
  // The norms up to 7 are codes, not bits: 5 also equals kNormInf | kNormL2, so compare them whole
  // after masking.
  kNormL2Sqr = 5,
  kNormHamming = 6,
  kNormHamming2 = 7,
  // Strips kNormRelative, (8 | 4) & 7 = 4, but turns kNormMinMax into 0, so test that one before
  // masking.
  kNormTypeMask = 7,
  kNormRelative = 8,
  kNormMinMax = 32,
};

enum BorderTypes : int {
  kBorderConstant = 0,
  kBorderReplicate = 1,
  kBorderReflect = 2,
  kBorderWrap = 3,
  kBorderReflect101 = 4,
  kBorderTransparent = 5,
  kBorderReflect_101 = 4,
  kBorderDefault = 4,
  kBorderIsolated = 16,
};

enum ReduceTypes : int {
  kReduceSum = 0,
  kReduceAvg = 1,
  kReduceMax = 2,
  kReduceMin = 3,
};

enum FlipFlags : int {
  kVertical = 0,
  kHorizontal = 1,
  // Not the OR of the two flips above, which is 1.
  kBoth = 2,
  kFlip45 = 3,
  kFlip135 = 4,
};

enum CmpTypes : int {
  kCmpEQ = 0,
  kCmpGT = 1,
  kCmpGE = 2,
  kCmpLT = 3,
  kCmpLE = 4,
  kCmpNE = 5,
};

enum GemmFlags : int {
  kGemmDefault = 0,
  kGemm1T = 1,
  kGemm2T = 2,
  kGemm3T = 4,
};

enum SortFlags : int {
  kSortEveryRow = 0,
  kSortEveryColumn = 1,
  // Zero, like kSortEveryRow, so it shows only as the absence of kSortDescending.
  kSortAscending = 0,
  kSortDescending = 16,
};

enum CovarFlags : int {
  kCovarScrambled = 0,
  kCovarNormal = 1,
  kCovarUseAvg = 2,
  kCovarScale = 4,
  kCovarRows = 8,
  kCovarCols = 16,
};

enum DftFlags : int {
  kDftDefault = 0,
  kDftInverse = 1,
  kDftScale = 2,
  kDftRows = 4,
  kDftComplexOutput = 16,
  kDftRealOutput = 32,
  kDftComplexInput = 64,
  // The kDct names reuse the kDft bits, so the two must keep equal values.
  kDctInverse = 1,
  kDctRows = 4,
};

enum KmeansFlags : int {
  kKmeansRandomCenters = 0,
  kKmeansPPCenters = 2,
  kKmeansUseInitialLabels = 1,
};

}  // namespace ovix

// The byte and 16-bit unsigned types of matrix data, as the Python module names them.
typedef unsigned char uchar;
typedef unsigned short ushort;
