<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>hi</name>
    <message>
        <source>ST_ABORT</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>ST_ACC_MAX</source>
        <translation>Maximum Acceleration</translation>
    </message>
    <message>
        <source>ST_ACKNOWLEDGE</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>ST_ALGO_D</source>
        <translation>Algorithm Threshold D</translation>
    </message>
    <message>
        <source>ST_ALGO_LF</source>
        <translation>Algorithm Threshold LF</translation>
    </message>
    <message>
        <source>ST_ANOTHER_DEVICE_ANSWERED</source>
        <translation>After the connection was made again, another device answered, or its identity could not be read. Nothing more was sent to it; the update was ended.</translation>
    </message>
    <message>
        <source>ST_AUTOMAN_FAIL</source>
        <translation>The device did not change between automatic and manual mode.</translation>
    </message>
    <message>
        <source>ST_AUTOSCALE</source>
        <translation>Autoscale</translation>
    </message>
    <message>
        <source>ST_AUTO_IP</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>ST_BAD_SECTORS</source>
        <translation>Bad sectors</translation>
    </message>
    <message>
        <source>ST_BALANCE_FAIL</source>
        <translation>Balancing failed</translation>
    </message>
    <message>
        <source>ST_BALANCE_FAIL_DESCRIPTION</source>
        <translation>The balancing cycle ended without reaching the unbalance limit. Check the balancing head and start the cycle again.</translation>
    </message>
    <message>
        <source>ST_BALP_RESET_FAIL</source>
        <translation>The device did not reset the trial-weight procedure.</translation>
    </message>
    <message>
        <source>ST_BALP_SAVE1</source>
        <translation>Save Weight 1</translation>
    </message>
    <message>
        <source>ST_BALP_SAVE2</source>
        <translation>Save Weight 2</translation>
    </message>
    <message>
        <source>ST_BALP_STORE_FAIL</source>
        <translation>The device did not store the trial. Run the step again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_ABSENCE_NOT_CONFIRMED</source>
        <translation>The device's listing of C:\CALIB shows no calibration file, or an empty one, but the device neither sent nor refused TCALIB.BIN when it was asked for it, so it is not known whether it holds a calibration. Check the link to the device (cable, connectors, line speed) and run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_CD_REFUSED</source>
        <translation>The device refused to go into C:\CALIB and C:\, so it could not be seen whether it holds a calibration. Switch the device off and on, and run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPIES_MAY_BE_ITS_OWN</source>
        <translation>Copies of calibrations that may be its own are kept on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPY_CHANGED</source>
        <translation>The copy is not what was fetched from the device: its length or its bytes differ from the record kept with it. Compare it with the calibration on the device (file-system page, drive C:, CALIB\TCALIB.BIN); then move the copy's folder out of the update folder, keeping its files, and run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPY_NOT_REMOVED</source>
        <translation>Its copy on this computer could not be removed (is its folder read-only?). Remove by hand only these two files, the copy and its record:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPY_NOT_SENT</source>
        <translation>A copy of the calibration of this device is kept on this computer, but it was not put on the device, and the update was ended. The copy stays in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPY_OF_ANOTHER_DEVICE</source>
        <translation>The record kept with the copy names another device.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPY_SET_ASIDE</source>
        <translation>The device keeps its own calibration; the copy kept on this computer was set aside as:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_COPY_WITHOUT_RECORD</source>
        <translation>The copy has no record of what was fetched from the device, or one this tool did not write, so it cannot be checked. Compare it with the calibration on the device (file-system page, drive C:, CALIB\TCALIB.BIN); then move the copy's folder out of the update folder, keeping its files, and run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_DEVICE_KEEPS_ITS_FILE</source>
        <translation>The device keeps the calibration file it held.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_DEVICE_KEEPS_ITS_FILE_KEPT</source>
        <translation>The device keeps the calibration file it held; that file is kept on this computer too, in the same folder.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_DIFFERS_KEEP_DEVICE</source>
        <translation>The device holds a calibration that differs from the copy of its calibration kept on this computer. Yes: the device keeps its own. No: the copy from this computer goes on the device. The other one stays on this computer.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_EMPTY_WHAT_TO_DO</source>
        <translation>Have the device calibrated, then run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_FILE_EMPTY</source>
        <translation>The device's calibration file C:\CALIB\TCALIB.BIN is empty (0 bytes): the device holds no calibration.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_FOLDER_NOT_REMOVED</source>
        <translation>Its copy was removed, but the folder the copy was in could not be removed; it holds nothing the update keeps. Remove the folder by hand:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_FOLDER_NOT_TAKEN</source>
        <translation>The device lists its calibration folder C:\CALIB but refused to go into it, so it could not be seen whether it holds a calibration. Switch the device off and on and run the update again. If the folder is refused again: on the file-system page, choose drive C: and the folder CALIB, and save TCALIB.BIN to this computer if it is there; then have the device's file system checked before it is formatted.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_HELD</source>
        <translation>The device holds its calibration.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_HELD_AGAIN</source>
        <translation>The device holds its calibration again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_LISTING_LACKS_IT</source>
        <translation>The device's listing of C:\CALIB shows no calibration file, or an empty one, yet the device sent TCALIB.BIN with data when it was asked for it. Its listing cannot be relied on, so the device's file system was not formatted, and the device keeps the file it sent. Have the device's file system checked before the update is run again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_LISTING_NOT_READ</source>
        <translation>The device's listing of its calibration came back incomplete, garbled or of another folder, or no two of several readings of it were alike, so nothing was taken from it. Check the link to the device (cable, connectors, line speed) and run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_MOST_LIKELY_AS_IT_WAS</source>
        <translation>The device most likely still holds the file it held before the put.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_MOST_LIKELY_NONE</source>
        <translation>Its file system was formatted in this update: the device most likely holds no calibration now.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_MOST_LIKELY_NONE_READ</source>
        <translation>When it was last read, the device held no calibration: most likely it holds none now.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_MOST_LIKELY_PUT_LEFT</source>
        <translation>When it was last read, the device held a file that an earlier put left otherwise than the calibration was (its length, bytes or time differ): most likely it still holds that file, which the record kept with the copy notes.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NEXT_UPDATE_ASKS</source>
        <translation>Run the update again: it first asks which calibration the device keeps, the file it holds or this copy.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NEXT_UPDATE_LOOKS</source>
        <translation>Run the update again: it first looks at the calibration on the device, puts this copy back where the device holds none or what a put of it left, and asks where it holds another calibration.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NEXT_UPDATE_PUTS_IT_BACK</source>
        <translation>Run the update again: it puts the copy back first.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NONE_AFTER_FORMAT</source>
        <translation>The device holds no calibration now: its file system was formatted in this update.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NOT_AS_LISTED</source>
        <translation>The device sent its calibration file longer or shorter than its listing says, so it was not taken. On the file-system page, save CALIB\TCALIB.BIN of drive C: to this computer, and have the device's file system checked before it is formatted.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NOT_CHECKED</source>
        <translation>The calibration on the device could not be read, so the update was ended before the device's file system was formatted or anything of the package was sent. The copy of its calibration stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NOT_FETCHED</source>
        <translation>The device lists its calibration file, but the file could not be fetched whole over the link. Check the link to the device (cable, connectors, line speed) and run the update again.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NOT_LOOKED_AT</source>
        <translation>The link to the device was lost while its calibration was put back, so it could not be seen whether the device holds it. Check the link to the device (cable, connectors, line speed). The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NOT_SAVED</source>
        <translation>The calibration could not be saved; the file system was not formatted.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NO_CONSOLE</source>
        <translation>The device was reached without its console, so its calibration could not be looked at. Check that the device is switched on and connected (cable, link settings), then run the update again: it looks at the calibration before anything else.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_NO_LATER_PUT_BACK</source>
        <translation>This device has no serial number, so no later update puts the copy back; it stays on this computer in the folder named above.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_ON_DEVICE</source>
        <translation>On the device: a file of %1 bytes, dated %2.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_ON_DEVICE_NOT_READ</source>
        <translation>Whether the device holds a calibration could not be read. Check the link to the device (cable, connectors, line speed) and run the update again; the file-system page shows whether drive C: holds CALIB\TCALIB.BIN.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_ON_PC</source>
        <translation>On this computer: a file of %1 bytes, dated %2.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_OTHER_FILES_STAY</source>
        <translation>Leave the other files of that folder: they are files of the device, and copies, that the update kept for you.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_BACK_BY_HAND</source>
        <translation>This device has no serial number, so no later update puts the copy back. Put it back by hand. These steps need SERVICE USER or PROD USER: log in under Settings &gt; User. On the Home page, touch Settings &gt; Information and Update &gt; Update &gt; Advanced Update &gt; Panel File System Update &gt; C:. On the page Panel File System, touch Download and choose tcalib.tar in the folder named above. Touch tcalib.tar in the list and answer Yes to unpack it. Then delete tcalib.tar with the sheet icon at the left of its row (a sheet of paper with a folded corner), not with the arrow beside it, which copies the file to this computer.</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_BLOCKS_NOT_TAKEN</source>
        <translation>The calibration was not put back: the device did not switch to the block size of the transfer, so no put of it was sent. Check the link to the device (cable, connectors, line speed). The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_DIFFERS</source>
        <translation>A put of the calibration reached the device, but the device does not hold the calibration as it was (its length, bytes or time differ). Check the link to the device (cable, connectors, line speed). The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_LEFT_FILES</source>
        <translation>Putting the calibration back also made these files or folders on the device (a name or a path was changed on its way). The device does not use them; they can be deleted on the file-system page:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_NONE_TAKEN</source>
        <translation>The calibration was not put back: the device took none of its puts (it refused them, or their answers did not come whole; see the code), and what it holds was read back as it was before them. If the device keeps refusing the put, have it checked. The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_NOT_CONFIRMED</source>
        <translation>The device answered that it took the calibration, but what it holds could not be read back, so it is not known whether it holds the calibration. Check the link to the device (cable, connectors, line speed). The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_PUT_NOT_TAKEN</source>
        <translation>The calibration was not put back: the device refused or aborted its put, or did not answer it, and what the device holds could not be read back. Check the link to the device (cable, connectors, line speed). The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_QUESTION_NOT_ANSWERED</source>
        <translation>The question which calibration the device keeps was not answered: the device keeps its calibration, the copy stays on this computer, and the update was ended before the device's file system was formatted or anything of the package was sent. The copy is in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_READBACK_NOT_STORED</source>
        <translation>This computer could not store what the device sent back (is the folder read-only or the disk full?), so it is not known whether the device holds the calibration. Free the disk or make the folder writable. The copy stays on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_RECORD_NOT_WRITTEN</source>
        <translation>The record kept with the calibration copy could not be written (free the disk, or make the folder writable):</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_SENT_KEPT</source>
        <translation>What the device sent as its calibration file is kept on this computer in:</translation>
    </message>
    <message>
        <source>ST_CALIBRATION_SENT_NOT_KEPT</source>
        <translation>What the device sent as its calibration file could not be kept on this computer (free the disk, or make the folder writable); the device still holds it:</translation>
    </message>
    <message>
        <source>ST_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ST_CLEAR</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>ST_CODE</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>ST_COMMUNICATION_ERROR</source>
        <translation>Communication error.</translation>
    </message>
    <message>
        <source>ST_COMMUNICATION_PORT</source>
        <translation>Communication Port</translation>
    </message>
    <message>
        <source>ST_COM_PORT</source>
        <translation>Serial Port</translation>
    </message>
    <message>
        <source>ST_CONFIRM_DELETION_OF</source>
        <translation>Delete this file?</translation>
    </message>
    <message>
        <source>ST_CONNECTING</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>ST_CONNECTION_ERROR</source>
        <translation>The device could not be connected.</translation>
    </message>
    <message>
        <source>ST_CONNECTION_FAILED</source>
        <translation>the link could not be opened.</translation>
    </message>
    <message>
        <source>ST_CONNECTION_LOST_ERROR</source>
        <translation>The connection to the device was lost.</translation>
    </message>
    <message>
        <source>ST_CONNECTION_TIMEOUT</source>
        <translation>Connection Time-out</translation>
    </message>
    <message>
        <source>ST_CONNECTION_TYPE</source>
        <translation>Connection Type</translation>
    </message>
    <message>
        <source>ST_COPY_SET</source>
        <translation>Copy of Set</translation>
    </message>
    <message>
        <source>ST_CORRUPTED_FILE</source>
        <translation>The file is corrupted</translation>
    </message>
    <message>
        <source>ST_COULD_NOT_FLUSH_FILESYSTEM</source>
        <translation>The device file system could not be flushed</translation>
    </message>
    <message>
        <source>ST_COULD_NOT_GET_THE_CURRENT_PANEL_FIRMWARE_VERSION</source>
        <translation>The firmware version of the panel could not be read</translation>
    </message>
    <message>
        <source>ST_COULD_NOT_SET_FILE_TIME</source>
        <translation>The file time could not be set</translation>
    </message>
    <message>
        <source>ST_CREATE_SET</source>
        <translation>New Parameter Set</translation>
    </message>
    <message>
        <source>ST_CURRENT_FAIL</source>
        <translation>The motor current cycle could not be started.</translation>
    </message>
    <message>
        <source>ST_CURRENT_MAINFRAME_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY</source>
        <translation>The main unit already has newer firmware. Download the older firmware anyway?</translation>
    </message>
    <message>
        <source>ST_CURRENT_PANEL_FIRMWARE_IS_NEWER_DOWNLOAD_ANYWAY</source>
        <translation>The panel already has newer firmware. Download the older firmware anyway?</translation>
    </message>
    <message>
        <source>ST_CYRPM0WARNING</source>
        <translation>Cycle not performed: the spindle is stopped</translation>
    </message>
    <message>
        <source>ST_CYRPM0WARNING_DESCRIPTION</source>
        <translation>The cycle was refused because the spindle speed is zero. Start the spindle and request the cycle again.</translation>
    </message>
    <message>
        <source>ST_CYRPMIWARNING</source>
        <translation>Cycle not performed: the speed is unstable</translation>
    </message>
    <message>
        <source>ST_CYRPMIWARNING_DESCRIPTION</source>
        <translation>The cycle was refused because the spindle speed is not steady. Wait for a steady speed and request the cycle again.</translation>
    </message>
    <message>
        <source>ST_CYRPMSWARNING</source>
        <translation>Cycle not performed: the speed changed</translation>
    </message>
    <message>
        <source>ST_CYRPMSWARNING_DESCRIPTION</source>
        <translation>The spindle speed changed while the cycle ran. Keep the speed steady during the cycle.</translation>
    </message>
    <message>
        <source>ST_CYRPM_WARNING</source>
        <translation>Cycle not performed: speed out of limits</translation>
    </message>
    <message>
        <source>ST_CYRPM_WARNING_DESCRIPTION</source>
        <translation>The cycle was refused because the spindle speed is outside the programmed speed limits.</translation>
    </message>
    <message>
        <source>ST_CYUNB_WARNING</source>
        <translation>Cycle not performed: unbalance too high</translation>
    </message>
    <message>
        <source>ST_CYUNB_WARNING_DESCRIPTION</source>
        <translation>The unbalance is beyond what the balancing head can correct. Check the wheel and its mounting.</translation>
    </message>
    <message>
        <source>ST_CY_WARNING</source>
        <translation>Cycle not performed</translation>
    </message>
    <message>
        <source>ST_CY_WARNING_DESCRIPTION</source>
        <translation>The device could not perform the requested cycle. Check the device state and request the cycle again.</translation>
    </message>
    <message>
        <source>ST_DATAMATRIX_CODESN</source>
        <translation>Data Matrix Code: Serial Number</translation>
    </message>
    <message>
        <source>ST_DATAMATRIX_MACADD</source>
        <translation>Data Matrix Code: MAC Address</translation>
    </message>
    <message>
        <source>ST_DEFAULT_GATEWAY</source>
        <translation>Default Gateway</translation>
    </message>
    <message>
        <source>ST_DELETESET</source>
        <translation>Delete this parameter set?</translation>
    </message>
    <message>
        <source>ST_DEVICE_ANSWERING</source>
        <translation>Device that answered:</translation>
    </message>
    <message>
        <source>ST_DEVICE_FILES_DIFFER</source>
        <translation>After the download, the device's folders do not hold what was sent. Run the update again with Overwrite All: it sends every file anew.</translation>
    </message>
    <message>
        <source>ST_DEVICE_FILES_MISSING</source>
        <translation>Missing on the device:</translation>
    </message>
    <message>
        <source>ST_DEVICE_FILES_NOT_CHECKED</source>
        <translation>After the download, the device's folders could not all be read to check what was sent. Check the link to the device (cable, connectors, line speed) and run the update again.</translation>
    </message>
    <message>
        <source>ST_DEVICE_FILES_NOT_IN_PACKAGE</source>
        <translation>On the device but not in the package:</translation>
    </message>
    <message>
        <source>ST_DEVICE_FILES_OTHER_SIZE</source>
        <translation>Of another size on the device:</translation>
    </message>
    <message>
        <source>ST_DEVICE_FILES_OTHER_TIME</source>
        <translation>Of another time on the device:</translation>
    </message>
    <message>
        <source>ST_DEVICE_FOLDERS_NOT_READ</source>
        <translation>Not read:</translation>
    </message>
    <message>
        <source>ST_DEVICE_HAS_NO_CALIBRATION</source>
        <translation>The device has no calibration now. The copy of its calibration is kept on this computer in:</translation>
    </message>
    <message>
        <source>ST_DEVICE_HOLDS_NO_CALIBRATION</source>
        <translation>The device holds no calibration.</translation>
    </message>
    <message>
        <source>ST_DEVICE_IDENTITY_NOT_READ</source>
        <translation>The serial number of the device could not be read; the file system was not formatted.</translation>
    </message>
    <message>
        <source>ST_DEVICE_IS_ALREADY_UP_TO_DATE</source>
        <translation>The device is already up to date.</translation>
    </message>
    <message>
        <source>ST_DEVICE_NOT_COMPARED</source>
        <translation>The device that answered after it was reached again could not be compared with the device this update started on (the identity of one of them could not be read). Nothing more was sent to it. Run the update again.</translation>
    </message>
    <message>
        <source>ST_DEVICE_NOT_READY_ON_NETWORK</source>
        <translation>The device did not become ready on the network. Check its address under Connection Parameters and that it is switched on.</translation>
    </message>
    <message>
        <source>ST_DEVICE_OF_THIS_UPDATE</source>
        <translation>Device of this update:</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>ST_DOWNLOADING</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_COMPLETED</source>
        <translation>Download completed.</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_BLOCKS_NOT_SWITCHED</source>
        <translation>The download stopped: the device did not switch the block size and line speed of its file transfers.</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_CONSOLE_NOT_REOPENED</source>
        <translation>The download stopped after the format: the device's console could not be opened again, and no file of the package's file system was sent.</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_FILE_NOT_COPIED</source>
        <translation>The download stopped before any file of the package's file system was sent: an additional file of the package could not be copied on this computer to</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_FILE_NOT_SENT</source>
        <translation>The download stopped at a file not sent to the device:</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_FOLDER_NOT_LISTED</source>
        <translation>The download stopped at a folder the device did not list:</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_LISTING_EMPTY</source>
        <translation>The download stopped at a folder whose listing came back empty:</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_NOT_DONE</source>
        <translation>The download stopped at a command the device did not carry out:</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_NOT_KNOWN</source>
        <translation>The download stopped at a command whose answer came garbled or did not come, so it is not known whether the device carried it out:</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_PC_RUN_AGAIN</source>
        <translation>Check that the folder can be written on this computer (free space, rights), then run the update again.</translation>
    </message>
    <message>
        <source>ST_DOWNLOAD_STOPPED_RUN_AGAIN</source>
        <translation>Run the update again; if it stops there again, check the link to the device (cable, connectors, line speed).</translation>
    </message>
    <message>
        <source>ST_DRIVE_C_NOT_TAKEN</source>
        <translation>The device did not take drive C:, so it could not be seen whether it holds a calibration. On the file-system page, choose drive C: and save CALIB\TCALIB.BIN to this computer if it is there. A device that really has no drive C: any more is formatted on that page (Format All); then run the update again.</translation>
    </message>
    <message>
        <source>ST_DUPLICATED_IP_ADDRESS_WARNING</source>
        <translation>Duplicated IP address</translation>
    </message>
    <message>
        <source>ST_DUPLICATED_IP_ADDRESS_WARNING_DESCRIPTION</source>
        <translation>Another device on the network uses the IP address of this device. Give each device its own address.</translation>
    </message>
    <message>
        <source>ST_EDITS_DISCARDED</source>
        <translation>The device left manual mode: the changes that were not saved have been discarded.</translation>
    </message>
    <message>
        <source>ST_ERASE_FLASH_CONFIRM_QUESTION</source>
        <translation>Erase the flash memory of the panel?</translation>
    </message>
    <message>
        <source>ST_ERROR_WHILE_DOWNLOADING_FILE</source>
        <translation>Error while downloading the file.</translation>
    </message>
    <message>
        <source>ST_ERROR_WHILE_LOADING_DASHBOARD</source>
        <translation>The dashboard could not be loaded.</translation>
    </message>
    <message>
        <source>ST_ETHERNET_CONFIGURATION_ERROR</source>
        <translation>The network settings could not be sent to the device.</translation>
    </message>
    <message>
        <source>ST_ETHERNET_DRIVER_FAILURE_WARNING</source>
        <translation>Ethernet driver failure</translation>
    </message>
    <message>
        <source>ST_ETHERNET_DRIVER_FAILURE_WARNINGDESCRIPTION</source>
        <translation>The Ethernet interface of the device does not work. Switch the device off and on again.</translation>
    </message>
    <message>
        <source>ST_ETHERNET_PORT</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>ST_FACTORY_REQUEST</source>
        <translation>Restore the factory parameters of the device?</translation>
    </message>
    <message>
        <source>ST_FAILED_TO_OPEN_FILE</source>
        <translation>The file could not be opened</translation>
    </message>
    <message>
        <source>ST_FAILED_TO_WRITE_FILE</source>
        <translation>The file could not be written</translation>
    </message>
    <message>
        <source>ST_FCCY_WARNING</source>
        <translation>Cycle request from the PLC refused</translation>
    </message>
    <message>
        <source>ST_FCCY_WARNING_DESCRIPTION</source>
        <translation>The PLC requested a cycle that the device cannot perform now.</translation>
    </message>
    <message>
        <source>ST_FCSET_WARNING</source>
        <translation>Set change from the PLC refused</translation>
    </message>
    <message>
        <source>ST_FCSET_WARNING_DESCRIPTION</source>
        <translation>The PLC selected a parameter set while a cycle was running or the set does not exist.</translation>
    </message>
    <message>
        <source>ST_FILESYSTEM_FORMAT_ALL_ERROR</source>
        <translation>The panel file system could not be formatted.</translation>
    </message>
    <message>
        <source>ST_FILESYSTEM_NOT_UPDATED</source>
        <translation>The firmware was updated; the file system was not updated.</translation>
    </message>
    <message>
        <source>ST_FILTER_VALUE</source>
        <translation>Filter Value</translation>
    </message>
    <message>
        <source>ST_FIRMWARE_FILE_MISSING</source>
        <translation>A firmware file is missing in the update package.</translation>
    </message>
    <message>
        <source>ST_FIRMWARE_UPDATED</source>
        <translation>Firmware updated</translation>
    </message>
    <message>
        <source>ST_FIRMWARE_UPDATED_BEFORE_STOP</source>
        <translation>The device's firmware had been updated by this update before it stopped.</translation>
    </message>
    <message>
        <source>ST_FORCE_FORMAT_ALL_CONFIRM_QUESTION</source>
        <translation>Format the whole panel file system now? Every file on the panel is lost.</translation>
    </message>
    <message>
        <source>ST_FORMAT_ALL_CONFIRM_QUESTION</source>
        <translation>Format every drive of the panel? Every file on the panel is lost.</translation>
    </message>
    <message>
        <source>ST_FORMAT_CONFIRM_QUESTION</source>
        <translation>Format this drive? Every file on it is lost.</translation>
    </message>
    <message>
        <source>ST_FWVERS</source>
        <translation>Firmware Version</translation>
    </message>
    <message>
        <source>ST_HEADVERS</source>
        <translation>Balancing Head Version</translation>
    </message>
    <message>
        <source>ST_HIDE</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>ST_HOMEPROC_FAIL</source>
        <translation>The homing cycle could not be started.</translation>
    </message>
    <message>
        <source>ST_IODRV_ALARM</source>
        <translation>Output driver fault</translation>
    </message>
    <message>
        <source>ST_IODRV_ALARM_DESCRIPTION</source>
        <translation>A digital output driver reports a fault. Check the output wiring for a short circuit.</translation>
    </message>
    <message>
        <source>ST_IOSUP_WARNING</source>
        <translation>I/O supply low</translation>
    </message>
    <message>
        <source>ST_IOSUP_WARNING_DESCRIPTION</source>
        <translation>The 24 V supply of the digital inputs and outputs is low or missing.</translation>
    </message>
    <message>
        <source>ST_IP_ADDRESS</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>ST_LANGNAME</source>
        <translation>English</translation>
    </message>
    <message>
        <source>ST_LOADER_COM_ERR</source>
        <translation>Communication error with the boot loader</translation>
    </message>
    <message>
        <source>ST_LOADER_CONNECTING</source>
        <translation>Connecting to the boot loader...</translation>
    </message>
    <message>
        <source>ST_LOADER_ERASE</source>
        <translation>Erasing...</translation>
    </message>
    <message>
        <source>ST_LOADER_ERROR</source>
        <translation>Firmware loading failed</translation>
    </message>
    <message>
        <source>ST_LOADER_FILE_ERR</source>
        <translation>Firmware file error</translation>
    </message>
    <message>
        <source>ST_LOADER_PROGRAM</source>
        <translation>Programming...</translation>
    </message>
    <message>
        <source>ST_LOADER_PROGRAM_CHECK</source>
        <translation>Checking...</translation>
    </message>
    <message>
        <source>ST_LOADER_VERIFY_ERR</source>
        <translation>Verification error</translation>
    </message>
    <message>
        <source>ST_LOADER_WAIT_RESET</source>
        <translation>Waiting for the device to restart...</translation>
    </message>
    <message>
        <source>ST_MAC_ADDRESS</source>
        <translation>MAC Address</translation>
    </message>
    <message>
        <source>ST_MAINFRAME</source>
        <translation>Main Unit</translation>
    </message>
    <message>
        <source>ST_MAIN_UNIT_UPDATE</source>
        <translation>Main Unit Update</translation>
    </message>
    <message>
        <source>ST_MASS__WARNING</source>
        <translation>Balancing masses at their limit</translation>
    </message>
    <message>
        <source>ST_MASS__WARNING_DESCRIPTION</source>
        <translation>The balancing masses reached the end of their travel. The unbalance cannot be corrected further.</translation>
    </message>
    <message>
        <source>ST_MINTIME</source>
        <translation>Minimum Time</translation>
    </message>
    <message>
        <source>ST_MINTIMEON</source>
        <translation>Minimum On Time</translation>
    </message>
    <message>
        <source>ST_MOTOR</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>ST_MOTOR_WARNING</source>
        <translation>Balancing motor warning</translation>
    </message>
    <message>
        <source>ST_MOTOR_WARNING_DESCRIPTION</source>
        <translation>A motor of the balancing head did not move as expected.</translation>
    </message>
    <message>
        <source>ST_MTHW_ALARM</source>
        <translation>Motor hardware fault</translation>
    </message>
    <message>
        <source>ST_MTHW_ALARM_DESCRIPTION</source>
        <translation>The motor driver of the balancing head reports a hardware fault.</translation>
    </message>
    <message>
        <source>ST_MTLNK_ALARM</source>
        <translation>Motor link fault</translation>
    </message>
    <message>
        <source>ST_MTLNK_ALARM_DESCRIPTION</source>
        <translation>The balancing head does not answer the motor commands.</translation>
    </message>
    <message>
        <source>ST_MTOVC_ALARM</source>
        <translation>Motor overcurrent</translation>
    </message>
    <message>
        <source>ST_MTOVC_ALARM_DESCRIPTION</source>
        <translation>A motor of the balancing head drew too much current and was stopped.</translation>
    </message>
    <message>
        <source>ST_NO</source>
        <translation>No</translation>
    </message>
    <message>
        <source>ST_NOISE_FAIL</source>
        <translation>Acoustic emission cycle failed</translation>
    </message>
    <message>
        <source>ST_NOISE_FAIL_DESCRIPTION</source>
        <translation>The acoustic emission cycle could not be started or was ended by the device.</translation>
    </message>
    <message>
        <source>ST_NOTHING_WAS_UPDATED</source>
        <translation>Nothing was updated.</translation>
    </message>
    <message>
        <source>ST_NO_DEVICE_CONSOLE</source>
        <translation>The device offers no console: its file system cannot be reached.</translation>
    </message>
    <message>
        <source>ST_NO_DEVICE_FOUND</source>
        <translation>No device was found on the network. Touch the refresh button to search again.</translation>
    </message>
    <message>
        <source>ST_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ST_OPERATION_SUCCESS</source>
        <translation>The operation was completed.</translation>
    </message>
    <message>
        <source>ST_OUT_OF_RANGE</source>
        <translation>The value is out of range.</translation>
    </message>
    <message>
        <source>ST_PACKAGE_ENTRY_NOT_PLAIN</source>
        <translation>The package gives the device an entry that is neither a plain file nor a folder (a link, a device or another kind)</translation>
    </message>
    <message>
        <source>ST_PACKAGE_ENTRY_NOT_SUPPORTED</source>
        <translation>The package holds a tar entry of a kind that cannot be unpacked</translation>
    </message>
    <message>
        <source>ST_PACKAGE_EXTENSION_HEADER</source>
        <translation>The file-system archive of the package holds an extension entry of tar (a long name, an extended header or the like), which the device does not read: pack it with GNU tar's default format and 8.3 names</translation>
    </message>
    <message>
        <source>ST_PACKAGE_FILE_AND_FOLDER</source>
        <translation>The package gives the device one path both as a file and as a folder (in the file-system archive, or between it and the additional files), which the device cannot unpack</translation>
    </message>
    <message>
        <source>ST_PACKAGE_HEADER_NUMBER_NOT_PLAIN</source>
        <translation>The file-system archive of the package holds a tar header with a number (field named in brackets) that is not plain octal digits, which tar readers read differently: pack it with GNU tar's default format</translation>
    </message>
    <message>
        <source>ST_PACKAGE_NAME_NOT_ALLOWED</source>
        <translation>The package holds a name with a line end, a control character or a backslash, or one that leads out of its folder</translation>
    </message>
    <message>
        <source>ST_PACKAGE_NAME_NOT_FOR_DEVICE</source>
        <translation>The package holds a name the device cannot take: names on the device are 8.3 names (up to 8 letters, digits or _-!#$%&amp;'()@^`{}~, a point and up to 3 more), without blanks</translation>
    </message>
    <message>
        <source>ST_PACKAGE_NAME_NOT_FOR_DEVICE_UNPACK</source>
        <translation>The file-system archive of the package holds a tar header with a name prefix (a path of more than 100 characters, or a filled prefix field), which tar readers join to the name or not, so the device may unpack it under another name</translation>
    </message>
    <message>
        <source>ST_PACKAGE_NAME_TOO_LONG</source>
        <translation>The package holds a path too long to be unpacked on this PC</translation>
    </message>
    <message>
        <source>ST_PACKAGE_NAME_TWICE</source>
        <translation>The package gives the device the same path twice, or two paths that differ only in upper and lower case, which the device's file system does not tell apart</translation>
    </message>
    <message>
        <source>ST_PANEL</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>ST_PANEL_IS_NOT_PRESENT</source>
        <translation>The panel is not present</translation>
    </message>
    <message>
        <source>ST_PANEL_UPDATE</source>
        <translation>Panel Update</translation>
    </message>
    <message>
        <source>ST_PARAM_WARNING</source>
        <translation>Parameter error</translation>
    </message>
    <message>
        <source>ST_PARAM_WARNING_DESCRIPTION</source>
        <translation>A parameter of the active set is not valid. Check the parameters of the set.</translation>
    </message>
    <message>
        <source>ST_PASSWORD</source>
        <translation>Access Code</translation>
    </message>
    <message>
        <source>ST_PHASE</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>ST_PLC_MIN</source>
        <translation>PLC Minimum Time</translation>
    </message>
    <message>
        <source>ST_PLEASE_LOWER_BAUD_FOR_UPLOAD</source>
        <translation>The baud rate is too high for an upload. Continue anyway? A baud rate of 460800 or lower is recommended.</translation>
    </message>
    <message>
        <source>ST_PRODUCT_CODE</source>
        <translation>Product Code</translation>
    </message>
    <message>
        <source>ST_RACLV_WARNING</source>
        <translation>Balancing head: low signal level</translation>
    </message>
    <message>
        <source>ST_RACLV_WARNING_DESCRIPTION</source>
        <translation>The signal from the balancing head is weak. Check the distance between the stator and the rotor.</translation>
    </message>
    <message>
        <source>ST_RADAT_ALARM</source>
        <translation>Balancing head: no data</translation>
    </message>
    <message>
        <source>ST_RADAT_ALARM_DESCRIPTION</source>
        <translation>No data arrives from the balancing head. Check the head, its cable and the distance between the stator and the rotor.</translation>
    </message>
    <message>
        <source>ST_RAHW_ALARM</source>
        <translation>Balancing head: hardware fault</translation>
    </message>
    <message>
        <source>ST_RAHW_ALARM_DESCRIPTION</source>
        <translation>The balancing head reports a hardware fault.</translation>
    </message>
    <message>
        <source>ST_RAPWR_ALARM</source>
        <translation>Balancing head: no power</translation>
    </message>
    <message>
        <source>ST_RAPWR_ALARM_DESCRIPTION</source>
        <translation>The balancing head is not powered. Check the cable and the distance between the stator and the rotor.</translation>
    </message>
    <message>
        <source>ST_RAPWR_WARNING</source>
        <translation>Balancing head: low power</translation>
    </message>
    <message>
        <source>ST_RAPWR_WARNING_DESCRIPTION</source>
        <translation>The power reaching the balancing head is low. Check the distance between the stator and the rotor.</translation>
    </message>
    <message>
        <source>ST_RATMP_ALARM</source>
        <translation>Balancing head: temperature too high</translation>
    </message>
    <message>
        <source>ST_RATMP_ALARM_DESCRIPTION</source>
        <translation>The balancing head is too hot. Let it cool down before the next cycle.</translation>
    </message>
    <message>
        <source>ST_REQUIRE_RESTART_HI</source>
        <translation>The change takes effect when the program is started again.</translation>
    </message>
    <message>
        <source>ST_RESET</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>ST_RESET_WB_WEIGHT</source>
        <translation>Reset the trial-weight balancing?</translation>
    </message>
    <message>
        <source>ST_RESIZE</source>
        <translation>Scale (%)</translation>
    </message>
    <message>
        <source>ST_RIGHT</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>ST_RMEM_ALARM</source>
        <translation>Device memory error</translation>
    </message>
    <message>
        <source>ST_RMEM_ALARM_DESCRIPTION</source>
        <translation>The device found an error in its parameter memory. Check the parameters and save them again.</translation>
    </message>
    <message>
        <source>ST_RPM</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>ST_RPM_DEFAULT</source>
        <translation>Default Speed (rpm)</translation>
    </message>
    <message>
        <source>ST_RPM_FAIL</source>
        <translation>Speed measurement failed</translation>
    </message>
    <message>
        <source>ST_RPM_FAIL_DESCRIPTION</source>
        <translation>The device cannot measure the spindle speed. Check the speed sensor and its cable.</translation>
    </message>
    <message>
        <source>ST_RPM_MAX</source>
        <translation>Maximum Speed (rpm)</translation>
    </message>
    <message>
        <source>ST_RPM_MIN</source>
        <translation>Minimum Speed (rpm)</translation>
    </message>
    <message>
        <source>ST_RPM_PROG_ERROR</source>
        <translation>The minimum speed must be lower than the maximum speed.</translation>
    </message>
    <message>
        <source>ST_SACC_ALARM</source>
        <translation>Vibration sensor fault</translation>
    </message>
    <message>
        <source>ST_SACC_ALARM_DESCRIPTION</source>
        <translation>The vibration sensor does not answer. Check the sensor and its cable.</translation>
    </message>
    <message>
        <source>ST_SAVE</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ST_SAVED_FILE_NOT_AS_LISTED</source>
        <translation>The device sent %2 bytes of %1, while its listing says %3 bytes. All %2 bytes were saved; the transfer fills its last block with zeros, so zeros at the end may not be part of the file.</translation>
    </message>
    <message>
        <source>ST_SCALE_ZERO_POSITION</source>
        <translation>Scale Zero Position</translation>
    </message>
    <message>
        <source>ST_SENS_ALARM_DELAY</source>
        <translation>Sensor Alarm Delay (s)</translation>
    </message>
    <message>
        <source>ST_SERIAL_NUMBER</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>ST_SET</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>ST_SETTINGS_FILE_DAMAGED</source>
        <translation>The settings file could not be read. It was kept aside under the name below; the settings that could be read are kept, the others are back to their defaults.</translation>
    </message>
    <message>
        <source>ST_SHOME_ALARM</source>
        <translation>Homing sensor fault</translation>
    </message>
    <message>
        <source>ST_SHOME_ALARM_DESCRIPTION</source>
        <translation>The homing sensor does not answer. Check the sensor and its cable.</translation>
    </message>
    <message>
        <source>ST_SRPM_ALARM</source>
        <translation>Speed sensor fault</translation>
    </message>
    <message>
        <source>ST_SRPM_ALARM_DESCRIPTION</source>
        <translation>The speed sensor does not answer. Check the sensor and its cable.</translation>
    </message>
    <message>
        <source>ST_START</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>ST_STATIC_IP</source>
        <translation>Static</translation>
    </message>
    <message>
        <source>ST_STOP</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>ST_SUBNET_MASK</source>
        <translation>Subnet Mask</translation>
    </message>
    <message>
        <source>ST_SUMMARY_PAGE_BALANCING</source>
        <translation>Balancing Summary</translation>
    </message>
    <message>
        <source>ST_SUPP_ALARM</source>
        <translation>Supply fault</translation>
    </message>
    <message>
        <source>ST_SUPP_ALARM_DESCRIPTION</source>
        <translation>A supply voltage of the device is out of its limits.</translation>
    </message>
    <message>
        <source>ST_SWGAIN</source>
        <translation>Software Gain</translation>
    </message>
    <message>
        <source>ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON</source>
        <translation>Switch the device off and press OK. Then switch the device on again within 10 seconds: its boot loader is waited for no longer than that.</translation>
    </message>
    <message>
        <source>ST_TEMPCYCLE_FAIL</source>
        <translation>The temperature cycle could not be started.</translation>
    </message>
    <message>
        <source>ST_THE_LANGUAGE_PACKAGE_IS_NOT_COMPATIBLE_WITH_CURRENT_PANEL_FIRMWARE</source>
        <translation>The language package does not fit the firmware of the panel</translation>
    </message>
    <message>
        <source>ST_THRESHOLD</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>ST_TIMEBASE</source>
        <translation>Time Base</translation>
    </message>
    <message>
        <source>ST_TIMEOUT_NORMAL</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>ST_TIMEOUT_SLOW</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>ST_TOOLVERS</source>
        <translation>Program Version</translation>
    </message>
    <message>
        <source>ST_TOTAL_SECTORS</source>
        <translation>total sectors</translation>
    </message>
    <message>
        <source>ST_UNBAL</source>
        <translation>Unbalance</translation>
    </message>
    <message>
        <source>ST_UNBAL_WARNING_DESCRIPTION</source>
        <translation>The unbalance is above the limit. Start a balancing cycle.</translation>
    </message>
    <message>
        <source>ST_UNPACKING</source>
        <translation>Unpacking...</translation>
    </message>
    <message>
        <source>ST_UNPACK_ERROR</source>
        <translation>The update package could not be unpacked</translation>
    </message>
    <message>
        <source>ST_UNTAR_SELECTED_FILE_CONFIRM_QUESTION</source>
        <translation>Unpack the selected file on the device?</translation>
    </message>
    <message>
        <source>ST_UNZEROING</source>
        <translation>Unzero</translation>
    </message>
    <message>
        <source>ST_UNZEROING_FAIL</source>
        <translation>The unzeroing was not sent to the device. The page shows the device's zeroing state.</translation>
    </message>
    <message>
        <source>ST_UP</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>ST_UPDATE_BALANCING</source>
        <translation>Rebalance</translation>
    </message>
    <message>
        <source>ST_UPDATE_ERROR</source>
        <translation>Update failed</translation>
    </message>
    <message>
        <source>ST_UPDATE_SUCCESS</source>
        <translation>The update was completed.</translation>
    </message>
    <message>
        <source>ST_UPLOADING</source>
        <translation>Uploading...</translation>
    </message>
    <message>
        <source>ST_VARIANT_PACKAGE_KEEPS_ITS_NAME</source>
        <translation>A package of two hardware variants must keep the file name it was made with: the variants inside it are named after that name.</translation>
    </message>
    <message>
        <source>ST_VIB_PROG_ERROR</source>
        <translation>The vibration limits are not valid: L1 must be lower than L2.</translation>
    </message>
    <message>
        <source>ST_VOLTAGE_FAIL</source>
        <translation>The voltage cycle could not be started.</translation>
    </message>
    <message>
        <source>ST_WBEN_WARNING_DESCRIPTION</source>
        <translation>The PLC requested a balancing cycle while balancing is disabled.</translation>
    </message>
    <message>
        <source>ST_WB_BALANCING</source>
        <translation>Unbalance above the limit</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_OUT_ANG_N1</source>
        <translation>Angle of Weight 1</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_OUT_ANG_N2</source>
        <translation>Angle of Weight 2</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_REF_ANG_N1</source>
        <translation>Reference Angle 1</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_REF_ANG_N2</source>
        <translation>Reference Angle 2</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_1_1</source>
        <translation>Weight 1, First Angle</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_1_2</source>
        <translation>Weight 1, Second Angle</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_2_1</source>
        <translation>Weight 2, First Angle</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_2_2</source>
        <translation>Weight 2, Second Angle</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_MAX_DIFF</source>
        <translation>The weight angles are %1° apart; they may be at most %2° apart.</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_NO_ANSWER</source>
        <translation>The device did not report the weight selection angles; they are shown without a value and cannot be edited until the device reports them.</translation>
    </message>
    <message>
        <source>ST_WB_WEIGHT_SEL_ANG_ONE_180</source>
        <translation>One pair of weight angles must be 180° apart.</translation>
    </message>
    <message>
        <source>ST_WRONG_HW_TYPE</source>
        <translation>The file was made for another hardware type.</translation>
    </message>
    <message>
        <source>ST_WRONG_PACKAGE_FILE_FOR_CONNECTED_HARDWARE</source>
        <translation>The update package does not fit the connected hardware</translation>
    </message>
    <message>
        <source>ST_YES</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>ST_ZEROING</source>
        <translation>Zero</translation>
    </message>
    <message>
        <source>ST_ZEROINGTIME</source>
        <translation>Zeroing Time (s)</translation>
    </message>
    <message>
        <source>ST_ZEROINGTIME_FAIL</source>
        <translation>The zeroing time was not sent to the device. The page shows the device's zeroing time.</translation>
    </message>
    <message>
        <source>ST_ZEROING_FAIL</source>
        <translation>The zeroing was not sent to the device. The page shows the device's zeroing state.</translation>
    </message>
    <message>
        <source>ST_ZEROING_STORE_FAIL</source>
        <translation>The device did not confirm that it stored the zeroing data.</translation>
    </message>
    <message>
        <source>XT_1ST_SET</source>
        <translation>Set 1 Select</translation>
    </message>
    <message>
        <source>XT_2ND_SET</source>
        <translation>Set 2 Select</translation>
    </message>
    <message>
        <source>XT_3RD_SET</source>
        <translation>Set 3 Select</translation>
    </message>
    <message>
        <source>XT_ABAL_CYC_PEND</source>
        <translation>Automatic Balancing Running</translation>
    </message>
    <message>
        <source>XT_ABAL_CYC_REQ</source>
        <translation>Automatic Balancing Request</translation>
    </message>
    <message>
        <source>XT_ACCEL</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>XT_ACC_CNT</source>
        <translation>Vibration Contact</translation>
    </message>
    <message>
        <source>XT_ACC_MAX</source>
        <translation>Maximum Acceleration</translation>
    </message>
    <message>
        <source>XT_ACC_SENS_SETUP</source>
        <translation>Vibration Sensor Setup</translation>
    </message>
    <message>
        <source>XT_ADAPTER_DESCRIPTION</source>
        <translation>Network Adapter</translation>
    </message>
    <message>
        <source>XT_ADAPTER_IP_ADDRESS</source>
        <translation>Adapter IP Address</translation>
    </message>
    <message>
        <source>XT_ADAPTER_SUBNET_MASK</source>
        <translation>Adapter Subnet Mask</translation>
    </message>
    <message>
        <source>XT_ADVANCED_UPDATE</source>
        <translation>Advanced Update</translation>
    </message>
    <message>
        <source>XT_AE</source>
        <translation>Acoustic Emission</translation>
    </message>
    <message>
        <source>XT_AE_ALR</source>
        <translation>Acoustic Emission Alarm</translation>
    </message>
    <message>
        <source>XT_AE_DASHBOARD</source>
        <translation>Acoustic Emission</translation>
    </message>
    <message>
        <source>XT_ALARM</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>XT_ALGO_D</source>
        <translation>Threshold D</translation>
    </message>
    <message>
        <source>XT_ALGO_LF</source>
        <translation>Threshold LF</translation>
    </message>
    <message>
        <source>XT_ALG_SETUP</source>
        <translation>Algorithm Setup</translation>
    </message>
    <message>
        <source>XT_ALG_TYPE</source>
        <translation>Algorithm Type</translation>
    </message>
    <message>
        <source>XT_AUTO</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>XT_AUTO_IP</source>
        <translation>Automatic Address</translation>
    </message>
    <message>
        <source>XT_AUTO_ZEROING</source>
        <translation>Automatic Zeroing</translation>
    </message>
    <message>
        <source>XT_AUT_MAN</source>
        <translation>Automatic / Manual</translation>
    </message>
    <message>
        <source>XT_BACKUP</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>XT_BALA_DASHBOARD</source>
        <translation>Automatic Balancing</translation>
    </message>
    <message>
        <source>XT_BALM_DASHBOARD</source>
        <translation>Manual Balancing</translation>
    </message>
    <message>
        <source>XT_BALP_DASHBOARD</source>
        <translation>Trial-Weight Balancing</translation>
    </message>
    <message>
        <source>XT_BALP_SAVE1</source>
        <translation>Save Weight 1</translation>
    </message>
    <message>
        <source>XT_BALP_SAVE2</source>
        <translation>Save Weight 2</translation>
    </message>
    <message>
        <source>XT_BAL_CYC_EN</source>
        <translation>Balancing Enable</translation>
    </message>
    <message>
        <source>XT_BAND</source>
        <translation>Band</translation>
    </message>
    <message>
        <source>XT_BAND_1</source>
        <translation>Band 1</translation>
    </message>
    <message>
        <source>XT_BAND_2</source>
        <translation>Band 2</translation>
    </message>
    <message>
        <source>XT_BAUD_RATE</source>
        <translation>Baud Rate</translation>
    </message>
    <message>
        <source>XT_BPKRES</source>
        <translation>Backup and Restore</translation>
    </message>
    <message>
        <source>XT_BREADCRUMBVISIBLE</source>
        <translation>Breadcrumb</translation>
    </message>
    <message>
        <source>XT_CHECK</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>XT_CLIENTSETTINGS</source>
        <translation>Client Settings</translation>
    </message>
    <message>
        <source>XT_COMMUNICATION_PORT</source>
        <translation>Communication Port</translation>
    </message>
    <message>
        <source>XT_COM_CONFIGURATION</source>
        <translation>Serial Port Configuration</translation>
    </message>
    <message>
        <source>XT_COM_PORT</source>
        <translation>Serial Port</translation>
    </message>
    <message>
        <source>XT_CONFIG_BIT</source>
        <translation>Configuration Bit</translation>
    </message>
    <message>
        <source>XT_CONNECTED</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>XT_CONNECTION_CONFIGURATION</source>
        <translation>Connection Configuration</translation>
    </message>
    <message>
        <source>XT_CONNECTION_PARAMETERS</source>
        <translation>Connection Parameters</translation>
    </message>
    <message>
        <source>XT_CONNECTION_TIMEOUT</source>
        <translation>Connection Time-out</translation>
    </message>
    <message>
        <source>XT_CONNECTION_TYPE</source>
        <translation>Connection Type</translation>
    </message>
    <message>
        <source>XT_CRASH</source>
        <translation>Crash</translation>
    </message>
    <message>
        <source>XT_CRASH_CNT</source>
        <translation>Crash Contact</translation>
    </message>
    <message>
        <source>XT_CRASH_CYC_PEND</source>
        <translation>Crash Control Running</translation>
    </message>
    <message>
        <source>XT_CRASH_CYC_REQ</source>
        <translation>Crash Control Request</translation>
    </message>
    <message>
        <source>XT_CURR_DASHBOARD</source>
        <translation>Motor Current</translation>
    </message>
    <message>
        <source>XT_DASHBLIST</source>
        <translation>Choose a dashboard of the device</translation>
    </message>
    <message>
        <source>XT_DASHBOARDS</source>
        <translation>Dashboards</translation>
    </message>
    <message>
        <source>XT_DATAMATRIX_CODESN</source>
        <translation>Data Matrix Code: Serial Number</translation>
    </message>
    <message>
        <source>XT_DATAMATRIX_MACADD</source>
        <translation>Data Matrix Code: MAC Address</translation>
    </message>
    <message>
        <source>XT_DATE</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>XT_DECIBEL</source>
        <translation>Decibel</translation>
    </message>
    <message>
        <source>XT_DEFAULT_GATEWAY</source>
        <translation>Default Gateway</translation>
    </message>
    <message>
        <source>XT_DETECTED_QUORVEX_ETHERNET_DEVICE</source>
        <translation>Network settings of the detected device</translation>
    </message>
    <message>
        <source>XT_DETECTED_QUORVEX_ETHERNET_DEVICES</source>
        <translation>Devices detected on the network</translation>
    </message>
    <message>
        <source>XT_DIRECTION_UP</source>
        <translation>Output on Rising Level</translation>
    </message>
    <message>
        <source>XT_DISABLED_BELOW_L1</source>
        <translation>Disabled Below L1</translation>
    </message>
    <message>
        <source>XT_DISABLED_BELOW_L2</source>
        <translation>Disabled Below L2</translation>
    </message>
    <message>
        <source>XT_DOWNLOAD</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>XT_DRIVES</source>
        <translation>Drives</translation>
    </message>
    <message>
        <source>XT_ENABLED</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>XT_ENHANCED</source>
        <translation>Enhanced</translation>
    </message>
    <message>
        <source>XT_EQUIPMENTINFO</source>
        <translation>Equipment Information</translation>
    </message>
    <message>
        <source>XT_ERASE_FLASH</source>
        <translation>Erase Flash</translation>
    </message>
    <message>
        <source>XT_ESCAP</source>
        <translation>Motor E</translation>
    </message>
    <message>
        <source>XT_ETHERNET_CONFIGURATION</source>
        <translation>Ethernet Configuration</translation>
    </message>
    <message>
        <source>XT_ETHERNET_DEVICE</source>
        <translation>Ethernet Device</translation>
    </message>
    <message>
        <source>XT_ETHERNET_DEVICES</source>
        <translation>Ethernet Devices</translation>
    </message>
    <message>
        <source>XT_ETHERNET_PORT</source>
        <translation>Ethernet</translation>
    </message>
    <message>
        <source>XT_EXX</source>
        <translation>Band Head</translation>
    </message>
    <message>
        <source>XT_FACTORY</source>
        <translation>Factory Parameters</translation>
    </message>
    <message>
        <source>XT_FAST</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>XT_FAUL1016</source>
        <translation>Motor F 1016</translation>
    </message>
    <message>
        <source>XT_FAUL1024</source>
        <translation>Motor F 1024</translation>
    </message>
    <message>
        <source>XT_FAUL1506</source>
        <translation>Motor F 1506</translation>
    </message>
    <message>
        <source>XT_FC_BOOT</source>
        <translation>PLC Start Mode</translation>
    </message>
    <message>
        <source>XT_FC_OUT_MAN</source>
        <translation>PLC Outputs in Manual Mode</translation>
    </message>
    <message>
        <source>XT_FC_TYPE</source>
        <translation>PLC Interface Type</translation>
    </message>
    <message>
        <source>XT_FILE</source>
        <translation>File</translation>
    </message>
    <message>
        <source>XT_FILTER_TYPE</source>
        <translation>Filter Type</translation>
    </message>
    <message>
        <source>XT_FILTER_VALUE</source>
        <translation>Filter Value</translation>
    </message>
    <message>
        <source>XT_FIRMWARE_UPDATE</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>XT_FORMAT</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>XT_FORMAT_ALL</source>
        <translation>Format All</translation>
    </message>
    <message>
        <source>XT_FREQUENCY</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>XT_FULL_SCALE</source>
        <translation>Full scale</translation>
    </message>
    <message>
        <source>XT_GAIN</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>XT_GAP</source>
        <translation>Gap</translation>
    </message>
    <message>
        <source>XT_GAP_CNT</source>
        <translation>Gap Contact</translation>
    </message>
    <message>
        <source>XT_GAP_CYC_PEND</source>
        <translation>Gap Control Running</translation>
    </message>
    <message>
        <source>XT_GAP_CYC_REQ</source>
        <translation>Gap Control Request</translation>
    </message>
    <message>
        <source>XT_GRAP_DASHBOARD</source>
        <translation>Acoustic Emission Graph</translation>
    </message>
    <message>
        <source>XT_HBAL_CYC_PEND</source>
        <translation>Manual Balancing Running</translation>
    </message>
    <message>
        <source>XT_HBAL_CYC_REQ</source>
        <translation>Manual Balancing Request</translation>
    </message>
    <message>
        <source>XT_HEAD_SETUP</source>
        <translation>Balancing Head Setup</translation>
    </message>
    <message>
        <source>XT_HIGH</source>
        <translation>High</translation>
    </message>
    <message>
        <source>XT_HIGH_Q_FACTOR</source>
        <translation>High Q Factor</translation>
    </message>
    <message>
        <source>XT_HOME</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>XT_HOME_DASHBOARD</source>
        <translation>Homing</translation>
    </message>
    <message>
        <source>XT_HWPROG</source>
        <translation>Hardware Programming</translation>
    </message>
    <message>
        <source>XT_HWPROG_MENU</source>
        <translation>Hardware programming</translation>
    </message>
    <message>
        <source>XT_IGNORE_IN_MAN</source>
        <translation>Ignored in Manual Mode</translation>
    </message>
    <message>
        <source>XT_INFORMATION</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>XT_INFOUPDATE</source>
        <translation>Information and Update</translation>
    </message>
    <message>
        <source>XT_INPUT_NOT_ASSIGNED</source>
        <translation>Not Assigned</translation>
    </message>
    <message>
        <source>XT_INVERSION</source>
        <translation>Inverted Output</translation>
    </message>
    <message>
        <source>XT_IO_PROG</source>
        <translation>PLC I/O Programming</translation>
    </message>
    <message>
        <source>XT_IP_ADDRESS</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>XT_IP_ADDRESS_MANUAL_EDITING</source>
        <translation>IP Address by Hand</translation>
    </message>
    <message>
        <source>XT_IP_ADDRESS_SELECTION</source>
        <translation>IP Address Selection</translation>
    </message>
    <message>
        <source>XT_IP_MODE</source>
        <translation>IP Mode</translation>
    </message>
    <message>
        <source>XT_LANGUAGE</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>XT_LEGACY</source>
        <translation>Legacy</translation>
    </message>
    <message>
        <source>XT_LEGALINFO</source>
        <translation>Legal Information</translation>
    </message>
    <message>
        <source>XT_LINEAR</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>XT_LOAD</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>XT_LOGGING_BALANCING</source>
        <translation>Balancing Log</translation>
    </message>
    <message>
        <source>XT_LOG_FILE_BALANCING</source>
        <translation>Log File</translation>
    </message>
    <message>
        <source>XT_LOG_FILE_ENABLED</source>
        <translation>Log Enabled</translation>
    </message>
    <message>
        <source>XT_LOW</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>XT_LOW_COMM</source>
        <translation>Communication Lost</translation>
    </message>
    <message>
        <source>XT_MAC_ADDRESS</source>
        <translation>MAC Address</translation>
    </message>
    <message>
        <source>XT_MAIN_UNIT_UPDATE</source>
        <translation>Main Unit Update</translation>
    </message>
    <message>
        <source>XT_MANUAL</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>XT_MEDIUM</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>XT_MEDIUM_Q_FACTOR</source>
        <translation>Medium Q Factor</translation>
    </message>
    <message>
        <source>XT_MESSAGEVISIBLE</source>
        <translation>Help Messages</translation>
    </message>
    <message>
        <source>XT_MINI_CT</source>
        <translation>Compact Head</translation>
    </message>
    <message>
        <source>XT_MINI_CT_AE</source>
        <translation>Compact Head with Acoustic Emission</translation>
    </message>
    <message>
        <source>XT_MINI_CT_LF</source>
        <translation>Compact Head, Low Frequency</translation>
    </message>
    <message>
        <source>XT_MINTIME</source>
        <translation>Minimum Time</translation>
    </message>
    <message>
        <source>XT_MINTIMEON</source>
        <translation>Minimum On Time</translation>
    </message>
    <message>
        <source>XT_MODE_SELECTION</source>
        <translation>Mode Selection</translation>
    </message>
    <message>
        <source>XT_MOTOR_TYPE</source>
        <translation>Motor Type</translation>
    </message>
    <message>
        <source>XT_MOTOR_TYPE_NONE</source>
        <translation>No Motor</translation>
    </message>
    <message>
        <source>XT_NORMAL</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>XT_OPTANDUTILITY</source>
        <translation>Options and utilities of the program</translation>
    </message>
    <message>
        <source>XT_OPTIONS</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>XT_OUTPUT_NOT_ASSIGNED</source>
        <translation>Not Assigned</translation>
    </message>
    <message>
        <source>XT_OVERWRITE_ALL</source>
        <translation>Overwrite All</translation>
    </message>
    <message>
        <source>XT_PACKAGE_FILE</source>
        <translation>Package File</translation>
    </message>
    <message>
        <source>XT_PANEL_FILESYSTEM</source>
        <translation>Panel File System</translation>
    </message>
    <message>
        <source>XT_PANEL_FILESYSTEM_FORCE_FORMAT_ALL</source>
        <translation>Force Format of the Panel File System</translation>
    </message>
    <message>
        <source>XT_PANEL_FILESYSTEM_UPDATE</source>
        <translation>Panel File System Update</translation>
    </message>
    <message>
        <source>XT_PANEL_UPDATE</source>
        <translation>Panel Update</translation>
    </message>
    <message>
        <source>XT_PARAMS_MENU</source>
        <translation>Parameters of the set</translation>
    </message>
    <message>
        <source>XT_PHASE</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>XT_PLC_MIN</source>
        <translation>PLC Minimum Time</translation>
    </message>
    <message>
        <source>XT_PRODUCTION</source>
        <translation>Production</translation>
    </message>
    <message>
        <source>XT_PRODUCT_CODE</source>
        <translation>Product Code</translation>
    </message>
    <message>
        <source>XT_PROGRAMMING</source>
        <translation>Programming</translation>
    </message>
    <message>
        <source>XT_RESIZE</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>XT_RESTORE</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>XT_RPM</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>XT_RPM_CCW_GONIO_CCW</source>
        <translation>Spindle Counter-clockwise, Goniometer Counter-clockwise</translation>
    </message>
    <message>
        <source>XT_RPM_CCW_GONIO_CW</source>
        <translation>Spindle Counter-clockwise, Goniometer Clockwise</translation>
    </message>
    <message>
        <source>XT_RPM_CNT</source>
        <translation>Speed Contact</translation>
    </message>
    <message>
        <source>XT_RPM_CW_GONIO_CCW</source>
        <translation>Spindle Clockwise, Goniometer Counter-clockwise</translation>
    </message>
    <message>
        <source>XT_RPM_CW_GONIO_CW</source>
        <translation>Spindle Clockwise, Goniometer Clockwise</translation>
    </message>
    <message>
        <source>XT_RPM_DEFAULT</source>
        <translation>Default Speed</translation>
    </message>
    <message>
        <source>XT_RPM_EXT</source>
        <translation>External Speed</translation>
    </message>
    <message>
        <source>XT_RPM_LIMITS</source>
        <translation>Speed Limits</translation>
    </message>
    <message>
        <source>XT_RPM_MAX</source>
        <translation>Maximum Speed</translation>
    </message>
    <message>
        <source>XT_RPM_MIN</source>
        <translation>Minimum Speed</translation>
    </message>
    <message>
        <source>XT_RPM_MODE</source>
        <translation>Speed Mode</translation>
    </message>
    <message>
        <source>XT_RPM_SENS_SETUP</source>
        <translation>Speed Sensor Setup</translation>
    </message>
    <message>
        <source>XT_RXTX_GROUP</source>
        <translation>Head Type</translation>
    </message>
    <message>
        <source>XT_SCALE_ZERO_POSITION</source>
        <translation>Scale Zero Position</translation>
    </message>
    <message>
        <source>XT_SELF_LOCKED</source>
        <translation>Self-locked Output</translation>
    </message>
    <message>
        <source>XT_SENS_ALARM</source>
        <translation>Sensor Alarm</translation>
    </message>
    <message>
        <source>XT_SENS_ALARM_DELAY</source>
        <translation>Sensor Alarm Delay</translation>
    </message>
    <message>
        <source>XT_SENS_ALARM_DELAY_ENA</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>XT_SERIAL_NUMBER</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>XT_SETPAGE</source>
        <translation>Parameter sets of the device</translation>
    </message>
    <message>
        <source>XT_SETTOPT</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>XT_SET_DEFAULT</source>
        <translation>Set Defaults</translation>
    </message>
    <message>
        <source>XT_SET_SELECTION</source>
        <translation>Set Selection</translation>
    </message>
    <message>
        <source>XT_SIZE_BYTES</source>
        <translation>Size (bytes)</translation>
    </message>
    <message>
        <source>XT_SLOW</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>XT_SPD_CNT</source>
        <translation>Speed Reached</translation>
    </message>
    <message>
        <source>XT_SPEC_DASHBOARD</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>XT_STANDARD_UPDATE</source>
        <translation>Standard Update</translation>
    </message>
    <message>
        <source>XT_STATIC_IP</source>
        <translation>Static Address</translation>
    </message>
    <message>
        <source>XT_SUBNET_MASK</source>
        <translation>Subnet Mask</translation>
    </message>
    <message>
        <source>XT_SUMMARY_PAGE_BALANCING</source>
        <translation>Balancing Summary</translation>
    </message>
    <message>
        <source>XT_SURV_DASHBOARD</source>
        <translation>Surveillance</translation>
    </message>
    <message>
        <source>XT_SWGAIN</source>
        <translation>Software Gain</translation>
    </message>
    <message>
        <source>XT_TEMPERATURE</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>XT_TEMP_DASHBOARD</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>XT_TESTBIT</source>
        <translation>I/O Test</translation>
    </message>
    <message>
        <source>XT_TEST_INPUT</source>
        <translation>Input Test</translation>
    </message>
    <message>
        <source>XT_TEST_OUTPUT</source>
        <translation>Output Test</translation>
    </message>
    <message>
        <source>XT_THRESHOLD</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>XT_TIME</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>XT_TIMEBASE</source>
        <translation>Time Base</translation>
    </message>
    <message>
        <source>XT_TIMEOUT_NORMAL</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>XT_TIMEOUT_SLOW</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>XT_UM</source>
        <translation>Micrometres</translation>
    </message>
    <message>
        <source>XT_UNB1_CNT</source>
        <translation>Unbalance Level 1 Contact</translation>
    </message>
    <message>
        <source>XT_UNB2_CNT</source>
        <translation>Unbalance Level 2 Contact</translation>
    </message>
    <message>
        <source>XT_UNBAL</source>
        <translation>Unbalance</translation>
    </message>
    <message>
        <source>XT_UNBHI_CNT</source>
        <translation>Unbalance High Contact</translation>
    </message>
    <message>
        <source>XT_UNITS</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>XT_UPDATE</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>XT_UPDATE_BALANCING</source>
        <translation>Rebalance</translation>
    </message>
    <message>
        <source>XT_USER</source>
        <translation>User</translation>
    </message>
    <message>
        <source>XT_VIBRATION</source>
        <translation>Vibration</translation>
    </message>
    <message>
        <source>XT_VOLTAGE</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>XT_VOLT_DASHBOARD</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>XT_WB_ALR</source>
        <translation>Balancing Alarm</translation>
    </message>
    <message>
        <source>XT_WB_BALANCING</source>
        <translation>Vibration</translation>
    </message>
    <message>
        <source>XT_WB_WEIGHT_SEL_ANG_1_1</source>
        <translation>Weight 1, First Angle</translation>
    </message>
    <message>
        <source>XT_WB_WEIGHT_SEL_ANG_1_2</source>
        <translation>Weight 1, Second Angle</translation>
    </message>
    <message>
        <source>XT_WB_WEIGHT_SEL_ANG_2_1</source>
        <translation>Weight 2, First Angle</translation>
    </message>
    <message>
        <source>XT_WB_WEIGHT_SEL_ANG_2_2</source>
        <translation>Weight 2, Second Angle</translation>
    </message>
    <message>
        <source>XT_WC_CYC</source>
        <translation>Weight Compensation Cycle</translation>
    </message>
    <message>
        <source>XT_WEIGHTS_WHEEL_GONIOMETER</source>
        <translation>Rotation and Goniometer Direction</translation>
    </message>
    <message>
        <source>XT_WIDGET_ADV_VALUE</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>XT_WIDGET_ANALOG_GAUGE</source>
        <translation>Gauge</translation>
    </message>
    <message>
        <source>XT_WIDGET_BAL_MASS_PROC</source>
        <translation>Balancing Masses</translation>
    </message>
    <message>
        <source>XT_WIDGET_BAL_WEIGHT_PROC</source>
        <translation>Balancing Weights</translation>
    </message>
    <message>
        <source>XT_WIDGET_BARGRAPH</source>
        <translation>Bar Graph</translation>
    </message>
    <message>
        <source>XT_WIDGET_BUTTON</source>
        <translation>Button</translation>
    </message>
    <message>
        <source>XT_WIDGET_HISTOGRAM</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>XT_WIDGET_MOTOR_CTRL</source>
        <translation>Motor Control</translation>
    </message>
    <message>
        <source>XT_WIDGET_MOTOR_DISP</source>
        <translation>Motor Position</translation>
    </message>
    <message>
        <source>XT_WIDGET_SCOPE</source>
        <translation>Scope</translation>
    </message>
    <message>
        <source>XT_WIDGET_SELECTOR</source>
        <translation>Selector</translation>
    </message>
    <message>
        <source>XT_WIDGET_STATUS</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>XT_ZEROING</source>
        <translation>Zeroing</translation>
    </message>
    <message>
        <source>XT_ZEROINGTIME</source>
        <translation>Zeroing Time</translation>
    </message>
</context>
</TS>
