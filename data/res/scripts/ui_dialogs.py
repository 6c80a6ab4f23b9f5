# One "Dialog_class" subclass per dialog id (DIALOG_CLASSES); the others are GenericDlg. Events arrive
# in on_msg and go to a method "on_<event>" when the dialog has one.

from ui_level import *


DIALOG_CLASSES = {
    'MainMenu': MainMenu,
    'PlayersDlg': PlayersDlg,
    'OptionsDlg': OptionsDlg,
    'LanguageDlg': LanguageDlg,
    'ConfirmExitDlg': ConfirmExitDlg,
    'ConfirmDeleteDlg': ConfirmDeleteDlg,
    'LoadingLevelDlg': LoadingLevelDlg,
    'LevelChoiceDlg': LevelChoiceDlg,
    'ComicsDlg': ComicsDlg,
    'BuildingInfoDlg': BuildingInfoDlg,
    'BuildingsMenu': BuildingsMenu,
    'IngameMenu': IngameMenu,
    'ConfirmQuitDlg': ConfirmQuitDlg,
    'ConfirmReplaceSaveDlg': ConfirmReplaceSaveDlg,
    'ConfirmPlayAnewDlg': ConfirmPlayAnewDlg,
    'ConfirmCancelBuildDlg': ConfirmCancelBuildDlg,
    'LevelStartDlg': LevelStartDlg,
    'LettersDlg': LettersDlg,
    'LevelCompleteDlg': LevelCompleteDlg,
    'LevelFailedDlg': LevelFailedDlg,
}
