$ErrorActionPreference = 'Stop'
$key = $env:TWK_APIKEY
$baseUrl = $env:TWK_BASE_URL
$model = $env:TWK_MODEL
# The proxy the user took for Claude Code; empty to keep the one an earlier
# Apply wrote, if it is still ours.
$proxy = $env:TWK_PROXY
if ([string]::IsNullOrWhiteSpace($key)) { exit 1 }
# The file holds names that repeat or differ only in case: it is left as it is.
$exitAmbiguous = 3
# Another program kept changing the file while it was being written.
$exitChangedMeanwhile = 7
# Written, with something the user must hear of: this plus the notes below.
$exitWrittenWithNotes = 16
$noteSettingsSetAside = 1
$noteRecordSetAside = 2
$noteStoredKeyLeft = 4

# The proxy to write: the one the user just took, or ours from an earlier
# Apply while the settings still hold it; '' for none.
function Get-ProxyValue($record, $envObject) {
    if ($proxy -ne '') { return $proxy }
    $entry = $record.Entries[$proxyName]
    if ($null -eq $entry -or $null -eq $entry.Written -or $null -eq $envObject) { return '' }
    $property = $envObject.PSObject.Properties[$proxyName]
    if ($null -eq $property -or $property.Value -isnot [string] -or -not (Test-StillOurs $entry $property)) { return '' }
    return $property.Value
}

# What the record will hold for each name once ours are written: the value
# that stood before our first Apply, and the fingerprint of ours.
#  - A value that is still ours keeps the original recorded for it.
#  - Any other value is the user's: it becomes the original, whatever the
#    record said, so that a value we wrote is never taken for theirs.
#  - Without a record, a machine that an earlier version set up holds our
#    gateway, and then every name but ANTHROPIC_API_KEY and HTTPS_PROXY
#    holds our values.
function Get-NewEntries($record, $envObject, $values) {
    $legacyOurs = $record.Legacy
    if ($record.State -eq 'None' -and $null -ne $envObject) {
        $url = $envObject.PSObject.Properties['ANTHROPIC_BASE_URL']
        $legacyOurs = ($null -ne $url -and $url.Value -is [string] -and $url.Value -ceq $baseUrl)
    }
    $entries = @{}
    foreach ($name in $gatewayNames) {
        $property = $null
        if ($null -ne $envObject) { $property = $envObject.PSObject.Properties[$name] }
        $entry = $record.Entries[$name]
        # A proxy we do not write (any more) is the user's business alone.
        if ($name -eq $proxyName -and -not $values.Contains($name)) { continue }
        # Earlier versions wrote neither of these.
        $legacyName = $legacyOurs -and $name -ne 'ANTHROPIC_API_KEY' -and $name -ne $proxyName
        if ($null -ne $entry -and (Test-StillOurs $entry $property)) {
            $new = @{ HasOriginal = $entry.HasOriginal; Original = $entry.Original }
        } elseif ($legacyName) {
            $new = @{ HasOriginal = $false; Original = $null }
        } else {
            $new = @{ HasOriginal = ($null -ne $property); Original = $null }
            if ($null -ne $property) { $new.Original = $property.Value }
        }
        $new.Written = $null
        if ($values.Contains($name)) { $new.Written = Get-Fingerprint $values[$name] }
        # What stands now, while it is ours: the record names it until the
        # settings are replaced.
        $new.Before = $null
        $ours = ($null -ne $entry -and (Test-StillOurs $entry $property)) -or $legacyName
        if ($ours -and $null -ne $property -and $property.Value -is [string]) { $new.Before = Get-Fingerprint $property.Value }
        $entries[$name] = $new
    }
    return $entries
}

$folder = [IO.Path]::GetDirectoryName($settingsPath)
if (-not (Test-Path -LiteralPath $folder -PathType Container)) { New-Item -ItemType Directory -Path $folder | Out-Null }

# The settings' bytes as they stand, to tell whether another program wrote
# them since they were read: '' for no file.
function Get-SettingsSnapshot {
    if (-not (Test-Path -LiteralPath $settingsPath -PathType Leaf)) { return '' }
    try { return [Convert]::ToBase64String([IO.File]::ReadAllBytes($settingsPath)) } catch { return '?' }
}

# Reads the settings, records what is about to be written and writes it;
# 'Changed' when another program wrote the settings in the meantime, and
# nothing was replaced.
function Invoke-Write {
    $snapshot = Get-SettingsSnapshot
    $settings = New-Object PSObject
    $needsBackup = $false
    if ($snapshot -ne '') {
        $text = Read-StrictText $settingsPath
        if ($null -ne $text -and (Get-NameReport $text).Ambiguous) { exit $exitAmbiguous }
        $read = @{ Blank = $false; Object = $false; Document = $null }
        if ($null -ne $text) { $read = Read-JsonText $text }
        if ($read.Object) { $settings = $read.Document } else { $needsBackup = -not $read.Blank }
    }
    # An env that is not an object cannot hold the gateway keys: it is
    # replaced, and everything else in the file is kept.
    $envMember = $settings.PSObject.Properties['env']
    $envObject = Get-EnvObject $settings
    if ($null -ne $envMember -and $null -ne $envMember.Value -and $null -eq $envObject) { $needsBackup = $true }

    # A record that cannot be read is kept beside, never in the way.
    $record = Read-Record
    if ($record.State -eq 'Unreadable') {
        [void](Save-Backup $originalsPath)
        [IO.File]::Delete($originalsPath)
        $script:notes = $script:notes -bor $noteRecordSetAside
        $record = @{ State = 'None'; Legacy = $false; Entries = @{}; Stored = [ordered]@{} }
    }
    # The record first says what is about to be written, and only once the
    # settings hold it, that it was: a stop anywhere between never makes a
    # value of ours look like the user's.
    $values = Get-GatewayValues $key $baseUrl $model (Get-ProxyValue $record $envObject)
    $entries = Get-NewEntries $record $envObject $values
    $script:writtenEntries = $entries
    Write-Record $entries $true $record.Stored

    if ($null -eq $envObject) {
        $settings | Add-Member -NotePropertyName 'env' -NotePropertyValue (New-Object PSObject) -Force
    }
    foreach ($name in $values.Keys) {
        $settings.env | Add-Member -NotePropertyName $name -NotePropertyValue ([string]$values[$name]) -Force
    }
    $settings.env.PSObject.Properties.Remove('ANTHROPIC_API_KEY')
    # Claude Code writes this file too: what it wrote since the read is never
    # overwritten blind.
    if ((Get-SettingsSnapshot) -cne $snapshot) { return 'Changed' }
    # Keep the user's bytes before a document we cannot carry over is replaced.
    if ($needsBackup) {
        [void](Save-Backup $settingsPath)
        $script:notes = $script:notes -bor $noteSettingsSetAside
    }
    Write-JsonFile $settingsPath $settings
    Write-Record $entries $false $record.Stored
    return 'Written'
}

# The stored API key goes from Claude Code's state file, which would send it
# in place of ours; the record keeps it first, for Reset to give back.
function Remove-StoredApiKeysKept {
    $found = Write-WithoutStoredApiKeys { param($found) Write-Record $script:writtenEntries $false $found.Removed }
    return $found.State -eq 'Left' -or $found.State -eq 'Changed'
}

$notes = 0
$outcome = 'Changed'
for ($attempt = 0; $attempt -lt 3 -and $outcome -eq 'Changed'; $attempt++) { $outcome = Invoke-Write | Select-Object -Last 1 }
if ($outcome -eq 'Changed') { exit $exitChangedMeanwhile }

$storedKeyLeft = $true
try { $storedKeyLeft = Remove-StoredApiKeysKept } catch { $storedKeyLeft = $true }
if ($storedKeyLeft) { $notes = $notes -bor $noteStoredKeyLeft }
if ($notes -ne 0) { exit ($exitWrittenWithNotes + $notes) }
exit 0
