# Fails when a script uses syntax or parameters that Windows PowerShell 5.1
# does not have. Parameters that only newer versions know are allowed only
# through a splatted table guarded by a check that the parameter exists.
$ErrorActionPreference = 'Stop'
$newerParameters = 'AsHashtable', 'EscapeHandling', 'SkipCertificateCheck', 'Parallel', 'DateKind',
    'OperationTimeoutSeconds', 'SkipHttpErrorCheck', 'StatusCodeVariable', 'ResponseHeadersVariable'
$failures = 0
$checked = 0
foreach ($path in $args) {
    $tokens = $null
    $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseFile($path, [ref]$tokens, [ref]$errors)
    $found = @()
    foreach ($e in $errors) { $found += "parse error: $($e.Message)" }
    $found += $ast.FindAll({ param($n) $n -is [System.Management.Automation.Language.TernaryExpressionAst] }, $true) |
        ForEach-Object { "ternary operator: $($_.Extent.Text)" }
    $found += $ast.FindAll({ param($n) $n -is [System.Management.Automation.Language.PipelineChainAst] }, $true) |
        ForEach-Object { "&& or || between pipelines: $($_.Extent.Text)" }
    $found += $ast.FindAll({ param($n)
            ($n -is [System.Management.Automation.Language.BinaryExpressionAst] -and $n.Operator -eq 'QuestionQuestion') -or
            ($n -is [System.Management.Automation.Language.AssignmentStatementAst] -and $n.Operator -eq 'QuestionQuestionEquals') -or
            ($n -is [System.Management.Automation.Language.MemberExpressionAst] -and $n.NullConditional)
        }, $true) | ForEach-Object { "null-conditional operator: $($_.Extent.Text)" }
    $found += $ast.FindAll({ param($n) $n -is [System.Management.Automation.Language.CommandParameterAst] }, $true) |
        Where-Object { $newerParameters -contains $_.ParameterName } |
        ForEach-Object { "parameter unknown to 5.1: $($_.Extent.Text)" }
    foreach ($f in $found) { Write-Output "$([IO.Path]::GetFileName($path)): $f" }
    $failures += $found.Count
    $checked++
}
# The checker must itself see the constructs it rejects.
$probe = [System.Management.Automation.Language.Parser]::ParseInput('$a = $b ?? 1; $c ? 1 : 2; a && b', [ref]$null, [ref]$null)
if (@($probe.FindAll({ param($n) $n -is [System.Management.Automation.Language.TernaryExpressionAst] }, $true)).Count -ne 1) {
    Write-Output 'checker cannot see a ternary operator'
    $failures++
}
Write-Output "$checked scripts checked, $failures problems"
if ($checked -eq 0 -or $failures -gt 0) { exit 1 }
