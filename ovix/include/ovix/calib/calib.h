#pragma once
// Camera calibration: boards, camera models, hand-eye and vision-system calibration.

namespace ovix {

class CalibBoardModel {
 public:
  enum BoardType {
    kOVBoardRect = 0,
    kOVBoardThreeWhite = 1,
    kOVBoardThreeBig = 2,
    kChessBoard = 3,
    kChessBoardWithOrigin = 4,
  };

  enum BoardBackGround {
    kWhite = 0,
    kBlack = 1,
  };
};

class PointPairCameraModel {
 public:
  enum PointPairCalibType {
    kTranslation = 0,
    kTranslationRotationScale = 1,
    kAffine = 2,
    kPerspective = 3,
  };
};

enum HandEyeType {
  kNoHandEyeType = -1,
  kIsEyeToHandSixAxisRobot = 0,
  kIsEyeToHandFourAxisRobot = 1,
  kIsEyeInHandSixAxisRobot = 2,
  kIsEyeInHandFourAxisRobot = 3,
};

class VisionSystemCalib {
 public:
  enum CalibBoardType {
    kOV_7373K5 = 0,
  };
};

enum CameraCalibType {
  kTranslationRotationScale = 0,
  kAffine = 1,
  kPerspective = 2,
  kNoneLinear = 3,
};

class CameraCalib {
 public:
  enum BoardType {
    kOVBoarRect = 0,
    kChessBoard = 1,
  };
};

}  // namespace ovix
