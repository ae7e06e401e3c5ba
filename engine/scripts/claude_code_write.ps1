$ErrorActionPreference = 'Stop'
$key = $env:TWK_APIKEY
$baseUrl = $env:TWK_BASE_URL
$model = $env:TWK_MODEL
if ([string]::IsNullOrWhiteSpace($key)) { exit 1 }
# The file holds names that repeat or differ only in case: it is left as it is.
$exitAmbiguous = 3

function Save-Backup([string]$path) {
    $n = 1
    while (Test-Path -LiteralPath ($path + '.bak' + $n)) { $n++ }
    [IO.File]::Copy($path, $path + '.bak' + $n, $false)
}

# Records the user's own values of the gateway names before ours replace or
# remove them. A record that exists is kept: it holds what stood before the
# first Apply. With our gateway in place the other names hold our values;
# ANTHROPIC_API_KEY is never ours.
function Save-Originals($envObject) {
    $existing = Read-Originals
    if ($null -eq $existing -and (Test-Path -LiteralPath $originalsPath)) { return }
    $originals = [ordered]@{}
    if ($null -ne $existing) { $originals = $existing }
    $ours = $false
    $url = $envObject.PSObject.Properties['ANTHROPIC_BASE_URL']
    if ($null -ne $url -and $url.Value -is [string] -and $url.Value -ceq $baseUrl) { $ours = $true }
    $added = 0
    foreach ($property in @($envObject.PSObject.Properties)) {
        if (-not ($gatewayNames -contains $property.Name) -or $originals.Contains($property.Name)) { continue }
        if ($null -ne $existing -or $ours) {
            if ($property.Name -ne 'ANTHROPIC_API_KEY') { continue }
        }
        $originals[$property.Name] = $property.Value
        $added++
    }
    if ($added -eq 0) { return }
    Write-JsonFile $originalsPath (New-Object PSObject -Property @{ env = [pscustomobject]$originals })
}

$folder = [IO.Path]::GetDirectoryName($settingsPath)
if (-not (Test-Path -LiteralPath $folder -PathType Container)) { New-Item -ItemType Directory -Path $folder | Out-Null }

$settings = New-Object PSObject
$needsBackup = $false
if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
    $text = Read-StrictText $settingsPath
    if ($null -ne $text -and (Get-NameReport $text).Ambiguous) { exit $exitAmbiguous }
    $read = @{ Blank = $false; Object = $false; Document = $null }
    if ($null -ne $text) { $read = Read-JsonText $text }
    if ($read.Object) { $settings = $read.Document } else { $needsBackup = -not $read.Blank }
}
# An env that is not an object cannot hold the gateway keys: it is replaced,
# and everything else in the file is kept.
$envMember = $settings.PSObject.Properties['env']
$envObject = Get-EnvObject $settings
if ($null -ne $envMember -and $null -ne $envMember.Value -and $null -eq $envObject) { $needsBackup = $true }
# Keep the user's bytes before a document we cannot carry over is replaced.
if ($needsBackup) { Save-Backup $settingsPath }
if ($null -eq $envObject) {
    $settings | Add-Member -NotePropertyName 'env' -NotePropertyValue (New-Object PSObject) -Force
} else {
    Save-Originals $envObject
}

$values = [ordered]@{
    'ANTHROPIC_BASE_URL' = $baseUrl
    'ANTHROPIC_AUTH_TOKEN' = $key
    'ANTHROPIC_MODEL' = $model
    'ANTHROPIC_DEFAULT_OPUS_MODEL' = $model
    'ANTHROPIC_DEFAULT_SONNET_MODEL' = $model
    'ANTHROPIC_DEFAULT_HAIKU_MODEL' = $model
    'ANTHROPIC_SMALL_FAST_MODEL' = $model
    'CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY' = '1'
    'CLAUDE_CODE_USE_GATEWAY' = '1'
    'CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK' = '1'
    'API_TIMEOUT_MS' = '600000'
}
foreach ($name in $values.Keys) {
    $settings.env | Add-Member -NotePropertyName $name -NotePropertyValue ([string]$values[$name]) -Force
}
$settings.env.PSObject.Properties.Remove('ANTHROPIC_API_KEY')
Write-JsonFile $settingsPath $settings

Remove-StoredApiKeys
exit 0
